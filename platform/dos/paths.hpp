// The running program's current drive and directories, and DOS paths resolved against them: the
// drive, the 8.3 components from its root, or the character device a name stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/errors.hpp"
#include "platform/storage/dos_path.hpp"
#include "platform/storage/drive_fs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// The record of a PSP (nullptr when it has none); DOS's own PSP has the first.
ProcRecord* proc_record(Machine& m, uint16_t psp);
// A record for a new program, a copy of `from`'s; nullptr when all are taken.
ProcRecord* new_proc_record(Machine& m, uint16_t psp, uint16_t from);
void free_proc_record(Machine& m, uint16_t psp);
// The running program's record (DOS's own when no program runs).
ProcRecord& current_proc(Machine& m);

struct Target {
    DosError error = DosError::none;
    uint8_t drive = 0;
    std::vector<storage::Name83> components;
    CharDevice device = CharDevice::none;
    storage::DriveFs* fs = nullptr;  // the drive's file system (files and directories)
};

// Resolves a path of the running program. A name of a character device (any extension, any
// existing directory) gives the device. A drive that does not exist is path_not_found.
Target resolve_target(Machine& m, std::string_view path,
                      storage::LastComponent last = storage::LastComponent::name);

// The file system of a drive by number (0 = A), after the A:/B: swap prompt of a shared drive;
// nullptr when the drive does not exist.
storage::DriveFs* drive_fs(Machine& m, uint8_t drive);

CharDevice device_by_name(const storage::Name83& name);
const char* device_name(CharDevice d);

}  // namespace pcsim::dos
