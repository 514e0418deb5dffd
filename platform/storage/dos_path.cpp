/*
 * Turns a path as a program writes it into a drive number and a list of 8.3 names, and formats
 * such a list back to text. The drive prefix is taken off first, then the drive's current
 * directory is applied for a relative path, and last the given text is applied to the same list.
 * Both go through one routine that pushes names and pops them for "..", so ".." in the text can
 * climb out of the current directory.
 */
#include "platform/storage/dos_path.hpp"

namespace pcsim::storage {
namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Empty parts are kept so that the caller can refuse them: "DIR\\X" with a doubled separator gives
// "DIR", "" and "X".
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_separator(text[i])) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Applies the components of `text` (no drive, no leading separator) to `dir`.
DosError apply(std::string_view text, LastComponent last, std::vector<Name83>& dir) {
    // Has to come before back(), and split would turn an empty text into one empty part, which is
    // refused below.
    if (text.empty()) return DosError::none;
    if (is_separator(text.back())) text.remove_suffix(1);
    const std::vector<std::string_view> parts = split(text);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool final = i + 1 == parts.size();
        const DosError bad = final ? DosError::file_not_found : DosError::path_not_found;
        if (part.empty()) return DosError::path_not_found;
        // Must come before the two tests below, which would resolve the dots away.
        if (final && last == LastComponent::pattern && (part == "." || part == "..")) {
            dir.push_back(part == "." ? dot_name() : dotdot_name());
            continue;
        }
        if (part == ".") continue;
        if (part == "..") {
            if (dir.empty()) return DosError::path_not_found;
            dir.pop_back();
            continue;
        }
        // Wildcards are accepted in the last component alone; one in a directory name fails to
        // parse and gives path_not_found.
        const NameSyntax syntax =
            final && last == LastComponent::pattern ? NameSyntax::dos_pattern : NameSyntax::dos;
        std::optional<Name83> name = parse_name83(part, syntax);
        if (!name) return bad;
        dir.push_back(*name);
    }
    return DosError::none;
}

size_t formatted_length(const DosPath& path) {
    return format_dos_path(path).size();
}

}  // namespace

DosPathResult resolve_dos_path(std::string_view text, uint8_t current_drive,
                               const CurrentDirectoryOf& current_directory, LastComponent last) {
    DosPathResult result;
    if (text.empty()) {
        result.error = DosError::path_not_found;
        return result;
    }
    uint8_t drive = current_drive;
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = text[0];
        if (letter >= 'a' && letter <= 'z') {
            drive = static_cast<uint8_t>(letter - 'a');
        } else if (letter >= 'A' && letter <= 'Z') {
            drive = static_cast<uint8_t>(letter - 'A');
        } else {
            result.error = DosError::path_not_found;
            return result;
        }
        text.remove_prefix(2);
    }
    result.path.drive = drive;
    std::vector<Name83>& dir = result.path.components;
    if (text.empty() || !is_separator(text.front())) {
        std::string cwd = current_directory ? current_directory(drive) : std::string{};
        // A view into cwd, which must outlive the apply call below.
        std::string_view base = cwd;
        if (!base.empty() && is_separator(base.front())) base.remove_prefix(1);
        // A bad last name here is still a directory of the caller's path, so file_not_found is
        // turned into path_not_found.
        if (apply(base, LastComponent::name, dir) != DosError::none) {
            result.error = DosError::path_not_found;
            return result;
        }
    } else {
        text.remove_prefix(1);
        if (!text.empty() && is_separator(text.front())) {
            result.error = DosError::path_not_found;
            return result;
        }
    }
    result.error = apply(text, last, dir);
    // Measured after resolving, so a long text full of ".." passes when its result is short.
    if (result.error == DosError::none && formatted_length(result.path) > kMaxPathLength) {
        result.error = DosError::path_not_found;
    }
    return result;
}

std::string format_dos_path(const DosPath& path) {
    std::string out;
    out += static_cast<char>('A' + path.drive);
    out += ":\\";
    for (size_t i = 0; i < path.components.size(); ++i) {
        if (i) out += '\\';
        out += format83(path.components[i]);
    }
    return out;
}

}  // namespace pcsim::storage
