#pragma once
// Finding a command's program as DOS does: the name as given, else with .COM, .EXE and .BAT, in
// the current directory, then in each directory of PATH; a name with a drive or directory is
// looked for there only.

#include <optional>
#include <string>

namespace pcsim::lnchr {

struct FoundProgram {
    std::string path;
    bool batch = false;
};

std::optional<FoundProgram> find_program(const std::string& name);

std::string upper(std::string s);

}  // namespace pcsim::lnchr
