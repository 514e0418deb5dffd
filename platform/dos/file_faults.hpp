#pragma once
// DOS calls on one file that the profile makes fail, so that every error path of a program can be
// reached on purpose:
//
//   [[faults.dos_file]]
//   file = "SYSCONF"   # a file or device name, matched in any directory, in any case
//   call = "write"     # open (creates too), read, write, seek, close or ioctl
//   nth = 1            # the n-th such call on that file since the run or boot began, 1 or more
//   error = 29         # the DOS error code it returns (1-255), with no critical error
//
// The counts run over all programs of a run; the call that fails does nothing else.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/storage/dos_errors.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

enum class FileCall : uint8_t { open, read, write, seek, close, ioctl };

// Reads the profile's faults and starts their counts (the start of a run).
void load_file_faults(Machine& m);

// Counts one call; the planted error when this is the call that must fail.
std::optional<storage::DosError> planted_file_fault(Machine& m, FileCall call, std::string_view path);
std::optional<storage::DosError> planted_handle_fault(Machine& m, FileCall call, uint16_t handle);

// The name a fault matches: the path's last component in capitals, at most 12 characters.
void file_fault_name(std::string_view path, char (&out)[13]);

}  // namespace pcsim::dos
