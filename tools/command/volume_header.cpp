/*
 * Asks the DOS layer for the drive's label and prints the finished line only if that read worked;
 * drive 0 is A, 2 is C.
 */
#include "tools/command/volume_header.hpp"

#include <string>

#include "tools/command/shell.hpp"

namespace pcsim::command {

bool write_volume_line(Shell& sh, uint8_t drive) {
    std::string label;
    if (sh.dos().volume_label(drive, label) != DosError::none) return false;
    std::string line = " Volume in drive ";
    line += char('A' + drive);
    line += label.empty() ? " has no label" : " is " + label;
    sh.out_line(line);
    return true;
}

}  // namespace pcsim::command
