// The commands of batch files: CALL, GOTO, SHIFT, PAUSE and EXIT.

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// CALL parses its tail into a command and hands it to run_command with a third argument of true,
// which IF leaves out. GOTO and SHIFT act only while a batch file runs; PAUSE waits for one key.
void cmd_call(Shell& sh, std::string_view tail) {
    CommandLine cl = parse_command_line(tail);
    if (!cl.command.empty()) sh.run_command(cl.command, cl.tail, true);
}

void cmd_goto(Shell& sh, std::string_view tail) {
    if (sh.in_batch()) sh.go_to(tail);
}

void cmd_shift(Shell& sh, std::string_view) {
    // With a, b and c left, the list becomes b and c; an empty list stays as it is.
    if (BatchFrame* b = sh.batch(); b && !b->params.empty()) b->params.erase(b->params.begin());
}

void cmd_pause(Shell& sh, std::string_view) {
    sh.out(msg::kPause);
    sh.dos().read_key();
    sh.out("\r\n");
}

void cmd_exit(Shell& sh, std::string_view) {
    sh.request_exit();
}

}  // namespace pcsim::command
