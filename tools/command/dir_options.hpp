#pragma once
// DIR's switches, from DIRCMD and then from the command line (a later switch overrides an earlier
// one; /-X turns X off):
//
//   /P            pause after each screenful        /W   names only, five to a line
//   /B            names only, one to a line, without header, totals, "." and ".."
//   /S            the directory and every directory below it (with /B: full paths)
//   /L            names in lower case
//   /A[:]attrs    entries with (or, after -, without) the attributes D R H S A; /A alone: all
//   /O[:]order    sorted by N name, E extension, D date and time, S size, G directories first;
//                 a - before a letter reverses it; /O alone is /OGN

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::command {

struct DirAttributeFilter {
    bool given = false;    // /A: hidden and system entries are listed too
    uint8_t must = 0;      // attribute bits an entry must have
    uint8_t must_not = 0;  // and must not have
};

struct DirSortKey {
    char key = 'N';  // N E D S G
    bool reverse = false;
};

struct DirOptions {
    bool pause = false;
    bool wide = false;
    bool bare = false;
    bool subdirs = false;
    bool lower = false;
    DirAttributeFilter attributes;
    std::vector<DirSortKey> order;  // empty: the order DOS finds them in
    std::vector<std::string> paths;
};

// Applies the words of one source (DIRCMD's value or the command's tail) to `opt`; the message
// that refuses the first bad word ("Invalid switch - /Q"), or nothing.
std::optional<std::string> parse_dir_words(std::string_view text, DirOptions& opt);

}  // namespace pcsim::command
