// VER: the version of DOS.

#include <cstdio>

#include "tools/command/internal_commands.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Asks DOS for its version and prints it after a blank line.
void cmd_ver(Shell& sh, std::string_view) {
    int major = 0, minor = 0;
    sh.dos().version(major, minor);
    char line[48];
    // The minor number takes two digits, so 5 and 0 print as 5.00.
    std::snprintf(line, sizeof line, "pcsim DOS Version %d.%02d", major, minor);
    sh.out("\r\n");
    sh.out_line(line);
}

}  // namespace pcsim::command
