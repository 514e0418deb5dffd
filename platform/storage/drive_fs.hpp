// One DOS drive's file system: a FAT volume on an image or a host directory, with the same DOS
// semantics. Paths are the 8.3 components below the drive's root (see dos_path.hpp); results are
// DOS error codes.
//
// Shared rules:
// - Names are matched in their 8.3 directory form; volume labels and long-name entries are never
//   files.
// - Find-first/next: an entry is returned when its hidden, system, directory and volume bits are
//   all within the search attribute (read-only and archive do not matter); a search attribute of
//   exactly 08h returns volume labels only. Subdirectories list "." and ".." first. A label is
//   returned in "NAME.EXT" form like any name (SETUPDISK as "SETUPDIS.K"). No (further) match:
//   no_more_files (12h).
// - Create sets the archive bit; so does a write (at close). Read-only files cannot be created
//   over, deleted or opened by create; DOS checks access modes on open itself.
// - A write that does not fit on the medium writes what fits and reports no error.
// - Rename moves a file to another directory of the drive; a directory can be renamed but not
//   moved (access denied). An existing target is access denied.
// - Critical conditions (write protect 13h, not ready 15h, sector errors, general failure 1Fh)
//   are returned as they are, for DOS to raise INT 24h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/storage/dos_errors.hpp"
#include "platform/storage/dos_stamp.hpp"
#include "platform/storage/file_ref.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {

using PathView = std::span<const Name83>;

struct FindEntry {
    Name83 name83{};
    std::string name;  // "NAME.EXT"
    uint8_t attr = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
};

struct FreeSpace {
    uint16_t sectors_per_cluster = 0;
    uint32_t free_clusters = 0;
    uint16_t bytes_per_sector = 0;
    uint32_t total_clusters = 0;
};

class DriveFs {
  public:
    virtual ~DriveFs() = default;

    // Opens an existing file (not a directory: access denied).
    virtual DosError open(PathView path, FileRef& ref) = 0;
    // Creates the file or truncates an existing one; its attribute becomes `attributes` (read-only,
    // hidden, system) plus archive.
    virtual DosError create(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) = 0;
    // As create, but file_exists (50h) when the name is taken.
    virtual DosError create_new(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) = 0;

    // Reads up to out.size() bytes at `position`; `done` is short at the end of the file.
    virtual DosError read(FileRef& ref, uint32_t position, std::span<uint8_t> out, uint32_t& done) = 0;
    // Writes at `position`, extending the file (a gap reads as zeros). A full medium gives a short
    // `done` and no error.
    virtual DosError write(FileRef& ref, uint32_t position, std::span<const uint8_t> in, uint32_t& done) = 0;
    // Truncates or extends the file to `size` (DOS's write of 0 bytes); extension stops where the
    // medium is full.
    virtual DosError set_size(FileRef& ref, uint32_t size) = 0;
    // Writes size, first cluster and stamps into the directory entry. A file that was modified and
    // has no explicit stamp (set_file_stamp) is stamped `now`.
    virtual DosError close(FileRef& ref, DosStamp now) = 0;

    virtual DosError remove(PathView path) = 0;
    virtual DosError rename(PathView from, PathView to) = 0;
    virtual DosError get_attributes(PathView path, uint8_t& attributes) = 0;
    // Volume and directory bits cannot be set this way (access denied); a directory keeps its bit.
    virtual DosError set_attributes(PathView path, uint8_t attributes) = 0;

    virtual DosError make_dir(PathView path, DosStamp now) = 0;
    // Only an empty directory (access denied otherwise, and for the root).
    virtual DosError remove_dir(PathView path) = 0;
    // none when `path` is a directory (the root included), path_not_found otherwise.
    virtual DosError check_dir(PathView path) = 0;

    virtual DosError find_first(PathView directory, const Name83& pattern, uint8_t search_attr,
                                FindState& state, FindEntry& out) = 0;
    virtual DosError find_next(FindState& state, FindEntry& out) = 0;

    // The label without a dot, trailing blanks dropped; empty when the volume has none.
    virtual DosError get_label(std::string& label) = 0;
    // Sets or replaces the label (parse_label rules; an empty text deletes it).
    virtual DosError set_label(std::string_view label, DosStamp now) = 0;
    virtual DosError delete_label() = 0;

    virtual DosError free_space(FreeSpace& out) = 0;

    // True once the volume found its structures damaged; it then refuses to write.
    virtual bool corrupt() const = 0;
};

}  // namespace pcsim::storage
