/*
 * Works out what a typed path means relative to the list on show. fs_resolve_path settles the
 * drive first, then joins the directory part to the listing's, and lets a DOS search decide the
 * class. An accepted path rewrites both the text and the listing in PathState, while a refused one
 * goes through unusable, which restores the text from the listing. Critical-error state is cleared
 * before each DOS call.
 */
#include "apps/mainmenu/path_resolve.hpp"

#include <cctype>

#include "apps/mainmenu/cfg_select.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/upper_case.hpp"
#include "platform/doscall/find.hpp"
#include "platform/doscall/ioctl.hpp"

namespace mainmenu {

namespace dc = pcsim::doscall;

namespace {

constexpr char kPathIgnored[] =
    "\nWhen attempting to change the current drive and path to the specified drive and path, an error "
    "occurred.  The path may not exist or there could be a problem with the disk.  The specified path has "
    "been ignored.";
constexpr char kExtensionFixed[] =
    "\nThe current file name extension is predefined and cannot be changed.  The specified path has been "
    "ignored.";
constexpr uint8_t kDirectoryAttr = 0x10;

bool wild(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

std::string extension_of(const std::string& file) {
    const size_t dot = file.find('.');
    return dot == std::string::npos ? "" : file.substr(dot);
}

// The parent of "\A\B\": "\A\".
std::string up_one(const std::string& dir) {
    // Starting at size - 2 skips the closing backslash: in "\A\B\" the search starts at 3 and
    // finds 2. The directory must be longer than one character, which the caller checks.
    const size_t cut = dir.find_last_of('\\', dir.size() - 2);
    return cut == std::string::npos ? "\\" : dir.substr(0, cut + 1);
}

enum class Found { nothing, file, directory, aborted };

// A DOS search for `path` (directories too unless it holds a wildcard), asking Retry or Abort on a
// critical error.
Found search(const std::string& path, bool ask) {
    for (;;) {
        criterr_clear();
        dc::FindData f{};
        // A wildcard search leaves directories out, so a pattern can match files only.
        const dc::Error e = dc::find_first(path, wild(path) ? 0 : kDirectoryAttr, f);
        if (e == dc::Error::none) return f.attr & kDirectoryAttr ? Found::directory : Found::file;
        const int16_t answer = ask ? criterr_ask(kAskShow) : (criterr_clear(), 0);
        if (answer == 1) continue;
        return answer == 2 ? Found::aborted : Found::nothing;
    }
}

bool is_directory(const std::string& path) {
    return !wild(path) && search(path, false) == Found::directory;
}

PathClass unusable(PathState& s, const char* warning) {
    if (!s.setting_up) msg_box(kBoxWarning, warning);
    s.text = s.listing;
    return PathClass::unusable;
}

}  // namespace

std::string directory_of(const std::string& pattern) {
    // Without a backslash npos + 1 wraps to 0, so the directory is empty and file_of returns the
    // whole text.
    return pattern.substr(0, pattern.find_last_of('\\') + 1);
}

std::string file_of(const std::string& pattern) {
    return pattern.substr(pattern.find_last_of('\\') + 1);
}

char shared_floppy_letter() {
    criterr_clear();
    const dc::Result<uint8_t> map = dc::logical_drive_map(1);
    criterr_clear();
    return map.ok() && map.value >= 1 && map.value <= 2 ? char('A' + map.value - 1) : 0;
}

// The listing must begin with a drive, a colon and a rooted directory. With "A:\US\*.CFG" listed,
// "..\DEUTSCH" climbs from "\US\" to "\", becomes "A:\DEUTSCH", is found as a directory and ends
// as "A:\DEUTSCH\*.CFG".
PathClass fs_resolve_path(PathState& s) {
    std::string language;
    std::string t = upper(s.text);
    t = t.substr(0, t.find_first_of(" \t"));
    char drive = s.listing[0];
    std::string dir = directory_of(s.listing).substr(2);
    const std::string listed_file = file_of(s.listing);
    const std::string listed_ext = extension_of(listed_file);

    std::string rest = t;
    if (t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':') {
        char d = t[0];
        criterr_clear();
        const dc::Result<bool> fixed = dc::drive_is_fixed(uint8_t(d - 'A' + 1));
        criterr_clear();
        // Only an invalid drive is refused here; other errors are left to the search, which can
        // ask for a retry.
        if (!fixed.ok() && fixed.error == dc::Error::invalid_drive) return unusable(s, kPathIgnored);
        // Mapped before the comparison, so that B: on a shared drive is not taken for a change of
        // drive.
        if ((d == 'A' || d == 'B') && s.shared_letter) d = s.shared_letter;
        if (d != drive) {
            dir.assign(1, '\\');
            s.look_up_language = true;
            drive = d;
        }
        rest = t.substr(2);
    }
    if (s.look_up_language && (drive == 'A' || drive == 'B')) {
        language = fs_language_dir(drive);
        // One lookup per drive change: afterwards the user can move to the diskette's root without
        // being sent back to the language directory.
        s.look_up_language = false;
    }

    if (!rest.empty() && rest[0] == '.') {
        size_t i = 0;
        while (i < rest.size() && rest[i] == '.') {
            ++i;
            if (i < rest.size() && rest[i] == '.') {
                ++i;
                // At the root ".." stays where it is.
                if (dir.size() > 1) dir = up_one(dir);
            }
            if (i < rest.size() && rest[i] == '\\') ++i;
        }
        dir += rest.substr(i);
    } else if (!rest.empty() && rest[0] == '\\') {
        dir.clear();
        if (!language.empty() && rest.rfind("\\" + language, 0) != 0) dir = "\\" + language;
        dir += rest;
    } else if (!rest.empty()) {
        if (!language.empty() && dir == "\\" && rest != language) dir.append(language).append("\\");
        dir.append(rest);
    } else {
        dir = language.empty() ? "\\" : "\\" + language + "\\";
    }
    std::string path = std::string(1, drive) + ":" + dir;
    if (path.size() > kMaxDosPath) return unusable(s, kPathIgnored);
    s.text = path;

    // The search needs a name at the end, so the closing backslash goes. A bare root such as "A:\"
    // keeps it and is never searched, having no directory entry of its own.
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    if (path.size() == 3) {
        s.text = path + listed_file;
        s.listing = s.text;
        return PathClass::root;
    }
    PathClass cls = PathClass::new_name;
    switch (search(path, true)) {
        case Found::aborted:
            if (s.setting_up) s.aborted = true;
            return PathClass::failed;
        case Found::directory:
            // The length is checked again because the listing's file name is added to the
            // directory.
            if (path.size() + 1 + listed_file.size() > kMaxDosPath) return unusable(s, kPathIgnored);
            s.text = path + "\\" + listed_file;
            s.listing = s.text;
            return PathClass::directory;
        case Found::file:
            cls = wild(file_of(path)) ? PathClass::pattern : PathClass::file;
            break;
        case Found::nothing: {
            const std::string parent = path.substr(0, path.find_last_of('\\'));
            // A parent of two characters is "A:", the root, which needs no search. Any other
            // parent must exist for a new name, or for a pattern without matches, to be accepted.
            if (parent.size() != 2 && !is_directory(parent)) return unusable(s, kPathIgnored);
            break;
        }
    }
    const std::string file = file_of(path);
    if (extension_of(file) != listed_ext) return unusable(s, kExtensionFixed);
    s.listing = path;
    s.text = path;
    // Without a language directory, a file missing on a diskette is also tried under US:
    // "A:\X.CFG" becomes "A:\US\X.CFG" if that exists.
    if (language.empty() && (drive == 'A' || drive == 'B') && search(path, false) != Found::file) {
        const std::string us = directory_of(path) + "US\\" + file;
        if (us.size() <= kMaxDosPath && search(us, false) == Found::file) {
            s.listing = us;
            s.text = us;
        }
    }
    return cls;
}

}  // namespace mainmenu
