// DOS path resolution: a path as a program gives it ("A:\DIR\..\FILE.TXT", "FILE.TXT", "..\X")
// becomes a drive and the list of 8.3 components from that drive's root.
//
// Rules, as DOS applies them:
// - "X:" names the drive (letters only, either case); without it the current drive is used.
// - '\' and '/' both separate components. A leading separator starts at the root; otherwise the
//   path starts at the drive's current directory. One trailing separator is ignored.
// - "." stays, ".." goes up one level; ".." above the root is refused.
// - Errors: path_not_found (3) for an empty path, an empty or invalid directory component, ".."
//   past the root, or a result longer than kMaxPathLength; file_not_found (2) for an invalid
//   final component (DOS's answer to opening a bad name).
// - With LastComponent::pattern the final component may hold '?' and '*', and a final "." or ".."
//   is kept as the name of that entry rather than resolved (find-first finds the entries).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/dos_errors.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {

// The longest resolved path, "X:\" and every component with its separator, as DOS's 128-byte
// path buffers hold it (with the closing NUL).
constexpr size_t kMaxPathLength = 127;

struct DosPath {
    uint8_t drive = 0;  // 0 = A:
    std::vector<Name83> components;
};

struct DosPathResult {
    DosError error = DosError::none;
    DosPath path;
};

enum class LastComponent : uint8_t { name, pattern };

// The current directory of a drive as DOS keeps it: "\DIR\SUB" or "DIR\SUB"; "" or "\" for the
// root.
using CurrentDirectoryOf = std::function<std::string(uint8_t drive)>;

DosPathResult resolve_dos_path(std::string_view text, uint8_t current_drive,
                               const CurrentDirectoryOf& current_directory,
                               LastComponent last = LastComponent::name);

// "A:\DIR\FILE.TXT"; "A:\" for the root.
std::string format_dos_path(const DosPath& path);

}  // namespace pcsim::storage
