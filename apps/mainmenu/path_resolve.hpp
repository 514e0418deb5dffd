#pragma once
// The file dialog's path text: a typed drive, directory, name or pattern resolved against the
// listing pattern, with "." and "..", drive changes, the shared A:/B: drive and the language
// directory of a diskette.

#include <string>

namespace mainmenu {

enum class PathClass { root, directory, file, pattern, new_name, unusable, failed };

struct PathState {
    std::string text;     // the path text, as typed and as rewritten
    std::string listing;  // drive, directory, name and extension of the list shown
    bool look_up_language = true;
    bool setting_up = false;  // no warnings
    bool aborted = false;
    char shared_letter = 0;  // the letter that A: and B: answer to when they share one drive
};

inline constexpr size_t kMaxDosPath = 143;

// The letter A: and B: answer to when they are one physical drive, 0 when they are two.
char shared_floppy_letter();

// Resolves the path text: may rewrite it and the listing pattern. Warnings are shown for unusable
// texts (the listing goes back as the path text), except while setting up.
PathClass fs_resolve_path(PathState& s);

// The drive and directory of a pattern ("A:\DIR\"), and its name with extension.
std::string directory_of(const std::string& pattern);
std::string file_of(const std::string& pattern);

}  // namespace mainmenu
