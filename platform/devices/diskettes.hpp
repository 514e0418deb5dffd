#pragma once
// The diskette controller and the drives on it, made from the profile: drives A: and B: (units 0
// and 1) of the types [post] diskette_a and diskette_b (1-4; anything else: no drive).

#include <functional>
#include <memory>

#include "platform/devices/diskette_faults.hpp"
#include "platform/devices/fdc765.hpp"
#include "platform/devices/floppy_drive.hpp"
#include "platform/devices/floppy_tape.hpp"

namespace pcsim {

class Machine;

struct [[gnu::packed]] DisketteStates {
    FdcState fdc;
    FloppyDriveState drive[4];
    DisketteFaultCounters counters;
    FloppyTapeState tape;
};

// `medium(unit)` gives the medium of drive A: (0) or B: (1), the record DOS shares.
Fdc765* install_diskettes(Machine& m, DisketteStates* states,
                          const std::function<std::unique_ptr<DisketteMedium>(int)>& medium);

}  // namespace pcsim
