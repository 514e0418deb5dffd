#pragma once
// The list of CFG files in a directory: each file that names its board (NAME, CATEGORY and an ID
// matching its file name), sorted by description, and the files its INCLUDE statements name.

#include <cstdint>
#include <string>
#include <vector>

namespace mainmenu {

struct FsEntry {
    std::string path;
    std::vector<std::string> includes;
};

// The language directory of a diskette: LANGUAGE's two letters looked up in "X:\SEARCH.PTH";
// empty for none.
std::string fs_language_dir(char drive);

// Every listed CFG file of `pattern` (a drive, "\" and a name pattern ending in ".CFG") chosen at
// once, as the copy from an option diskette takes them; with `read_includes` its INCLUDE paths too.
// On drive A or B without a language directory, a pattern that matches nothing is tried in "US".
std::vector<FsEntry> fs_select_all(const std::string& pattern, bool read_includes);

// The library's choice: the CFG files of the current drive (its language directory, or "US" of a
// diskette without one), listed by description with a check box each; Ok takes the marked files and
// their INCLUDE paths, Cancel none.
std::vector<FsEntry> fs_select_library(const char* title, const char* prompt);

// Whether an INCLUDE name is a plain DOS file name (no drive, directory or wildcard).
bool plain_file_name(const std::string& name);

}  // namespace mainmenu
