#pragma once
// Finding what a command names: NAME (with .COM, .EXE and .BAT tried in that order) in the current
// directory, then in each directory of PATH; a command with a drive or a directory is looked for
// there only. A given extension must be one of the three.

#include <optional>
#include <string>
#include <string_view>

#include "tools/command/dos_api.hpp"

namespace pcsim::command {

struct FoundProgram {
    std::string path;  // the file as DOS names it ("A:\TESTHUB.EXE", "TOOLS\RUN.BAT")
    bool batch = false;
};

std::optional<FoundProgram> find_program(DosApi& dos, std::string_view command);

// A file name joined to a directory as typed: "A:" + "X" is "A:X", "\DIR" + "X" is "\DIR\X".
std::string join_path(std::string_view dir, std::string_view name);
// The directory part of a path as typed, with its drive: "A:\DIR\X.TXT" gives "A:\DIR\", "X" gives "".
std::string_view dir_part(std::string_view path);

}  // namespace pcsim::command
