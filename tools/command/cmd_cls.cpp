// CLS: clears the screen.

#include "tools/command/internal_commands.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

void cmd_cls(Shell& sh, std::string_view) {
    sh.dos().clear_screen();
}

}  // namespace pcsim::command
