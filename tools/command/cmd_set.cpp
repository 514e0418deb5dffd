// SET lists the environment; SET NAME=value sets a variable (the name in upper case), SET NAME=
// removes it.

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

void cmd_set(Shell& sh, std::string_view tail) {
    while (!tail.empty() && is_blank(tail.front())) tail.remove_prefix(1);
    if (trim(tail).empty()) {
        for (const std::string& e : sh.dos().env_list()) sh.out_line(e);
        return;
    }
    size_t eq = tail.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        sh.out_line(msg::kSyntaxError);
        return;
    }
    if (!sh.dos().env_set(upper(tail.substr(0, eq)), tail.substr(eq + 1)))
        sh.out_line(msg::kOutOfEnvironment);
}

}  // namespace pcsim::command
