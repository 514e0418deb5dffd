#pragma once
// Where a printer's output goes: the profile table's `capture` key, a file inside the machine
// directory (relative, without ".."), else the default name.

#include <string>

namespace pcsim {

class ProfileTable;

// The host path; a name that leaves the machine directory is refused with the table's key.
std::string capture_file_path(const ProfileTable& t, const std::string& machine_dir,
                              const std::string& default_name);

}  // namespace pcsim
