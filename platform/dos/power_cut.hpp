#pragma once
// A power cut that the profile plants while a file is written, so that a program's way of keeping
// its files valid at every moment can be tried:
//
//   [faults.power_cut]
//   file = "CHKDAT"     # a file name, matched in any directory, in any case
//   after_writes = 2    # the cut follows the n-th write (40h) to it since the run or boot began;
//                       # 0: at its create (3Ch, 5Bh), once the file stands truncated
//
// The machine then stops as if switched off: every program of the run ends at once, as at a reset,
// and the run ends there (RunFlag kRunPowerCut). The file keeps what was written by then.

#include <cstdint>
#include <string_view>

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// Reads the profile's power cut and starts its count (the start of a run).
void load_power_cut(Machine& m);

// A file of that name was created, or a handle of it written: cuts the power when it is time.
void power_cut_after_create(Machine& m, std::string_view path);
void power_cut_after_write(Machine& m, uint16_t handle);

}  // namespace pcsim::dos
