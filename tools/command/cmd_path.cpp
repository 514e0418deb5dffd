// PATH shows the search path; PATH dirs sets it (in upper case); PATH ; clears it.

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

void cmd_path(Shell& sh, std::string_view tail) {
    while (!tail.empty() && (is_blank(tail.front()) || tail.front() == '=')) tail.remove_prefix(1);
    std::string_view value = trim(tail);
    if (value.empty()) {
        auto path = sh.dos().env_get("PATH");
        sh.out_line(path && !path->empty() ? "PATH=" + *path : std::string(msg::kNoPath));
        return;
    }
    std::string set = value == ";" ? std::string() : upper(value);
    if (!sh.dos().env_set("PATH", set)) sh.out_line(msg::kOutOfEnvironment);
}

}  // namespace pcsim::command
