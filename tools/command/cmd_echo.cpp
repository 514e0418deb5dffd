// ECHO [ON | OFF | text], ECHO. for an empty line.

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

void cmd_echo(Shell& sh, std::string_view tail) {
    if (!tail.empty() && tail.front() == '.') {
        sh.out_line(tail.substr(1));
        return;
    }
    std::string_view text = tail.empty() ? tail : tail.substr(1);  // the delimiter after ECHO
    std::string word = upper(trim(text));
    if (word.empty()) {
        sh.out_line(sh.echo() ? msg::kEchoIsOn : msg::kEchoIsOff);
    } else if (word == "ON" || word == "OFF") {
        sh.set_echo(word == "ON");
    } else {
        sh.out_line(text);
    }
}

}  // namespace pcsim::command
