#pragma once
// " Volume in drive C is HARDDISK" or " Volume in drive A has no label", as VOL and DIR show it.

#include <cstdint>

namespace pcsim::command {

class Shell;

// False when the drive could not be read (nothing is shown then).
bool write_volume_line(Shell& sh, uint8_t drive);

}  // namespace pcsim::command
