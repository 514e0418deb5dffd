#pragma once
// Files between the host and a DOS drive. Failures throw MachineError with a message that names
// the drive's file (the image) and the DOS path.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/storage/dos_path.hpp"
#include "platform/storage/drive_fs.hpp"

namespace pcsim::drives {

// A DOS path on a drive of its own ("\DIR\FILE.TXT", "DIR", "A:\DIR"; a drive letter is ignored).
storage::DosPath parse_drive_path(std::string_view text, const std::string& drive_name, bool pattern = false);

// Creates or replaces the file with the bytes and stamps it.
void write_dos_file(storage::DriveFs& fs, const storage::DosPath& path, std::span<const uint8_t> bytes,
                    storage::DosStamp stamp, const std::string& drive_name);
std::string read_dos_file(storage::DriveFs& fs, const storage::DosPath& path, const std::string& drive_name);

// A host file into directory `dir` under its own name, which must be an 8.3 name; stamped with the
// host file's modification time.
void copy_in(storage::DriveFs& fs, const std::string& host_file, const storage::DosPath& dir,
             const std::string& drive_name);
// A DOS file into host directory `host_dir` under its DOS name; the host file's modification time
// becomes the DOS stamp.
void copy_out(storage::DriveFs& fs, const storage::DosPath& file, const std::string& host_dir,
              const std::string& drive_name);

std::string dos_error_text(storage::DosError e);

}  // namespace pcsim::drives
