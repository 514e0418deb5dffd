// A DOS drive backed by a host directory, with the DOS semantics of a FAT volume.
//
// - Only host entries whose names are exact 8.3 names in ASCII are visible (matched without
//   regard to case; new names are created upper case); other entries, sockets, devices, dangling
//   links and links that lead outside the root are not. When two host names differ only in case,
//   the one that sorts first bytewise is the visible one.
// - No path leaves the root: a link that leads out is refused with path_not_found (3), as is a
//   FileRef whose path does.
// - Directory order: "." and ".." first in a subdirectory, the volume label first in the root,
//   then the entries sorted by their 8.3 directory form.
// - Attributes: read-only is a file's missing owner write permission; everything else (and a
//   directory's read-only bit) is kept in the directory's ".dosattr" file (host_attr_store.hpp).
//   A host file without an entry there has no archive bit.
// - Stamps are the host modification time, read as UTC (dos_stamp.hpp).
// - The volume label is the text of the root's ".volume-label" file.
// - A search state holds a hash of the directory's DOS path and, for its position, the index of
//   the next entry and a hash of the name last returned. Find-first reads the directory once and
//   keeps the sorted listing (the last few directories searched); find-next walks it, so a change
//   to the directory meanwhile is seen by the next search, as on DOS (an entry removed meanwhile
//   is not returned). A search this object holds
//   no listing for (another process began it) reads the directory again, finding it by walking the
//   tree, and carries on after the entry it returned last, wherever that now is.
// - Free space is reported in 32 KiB clusters (64 sectors of 512 bytes), counts capped at 65535.
// - Reads and writes keep the last few host files open: a later call reuses the descriptor while
//   the path still names the same file (device and inode), else it checks and opens the path anew.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/storage/drive_fs.hpp"

namespace pcsim::storage {

constexpr const char* kHostLabelFileName = ".volume-label";

class HostDirFs final : public DriveFs {
  public:
    explicit HostDirFs(std::string root);
    ~HostDirFs() override;
    HostDirFs(const HostDirFs&) = delete;
    HostDirFs& operator=(const HostDirFs&) = delete;

    DosError open(PathView path, FileRef& ref) override;
    DosError create(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) override;
    DosError create_new(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) override;
    DosError read(FileRef& ref, uint32_t position, std::span<uint8_t> out, uint32_t& done) override;
    DosError write(FileRef& ref, uint32_t position, std::span<const uint8_t> in, uint32_t& done) override;
    DosError set_size(FileRef& ref, uint32_t size) override;
    DosError close(FileRef& ref, DosStamp now) override;
    DosError remove(PathView path) override;
    DosError rename(PathView from, PathView to) override;
    DosError get_attributes(PathView path, uint8_t& attributes) override;
    DosError set_attributes(PathView path, uint8_t attributes) override;
    DosError make_dir(PathView path, DosStamp now) override;
    DosError remove_dir(PathView path) override;
    DosError check_dir(PathView path) override;
    DosError find_first(PathView directory, const Name83& pattern, uint8_t search_attr, FindState& state,
                        FindEntry& out) override;
    DosError find_next(FindState& state, FindEntry& out) override;
    DosError get_label(std::string& label) override;
    DosError set_label(std::string_view label, DosStamp now) override;
    DosError delete_label() override;
    DosError free_space(FreeSpace& out) override;
    bool corrupt() const override { return false; }

  private:
    struct HostEntry {
        Name83 name{};
        std::string host_name;
        bool is_dir = false;
        bool escapes = false;  // a link that leads outside the root
        struct stat st {};
    };
    // A directory as a FAT directory would list it.
    struct Listed {
        Name83 name{};
        uint8_t attr = 0;
        struct stat st {};
        std::string host_name;  // empty for ".", ".." and the label
    };
    struct Listing {
        uint32_t hash = 0;
        std::string rel;
        std::vector<Listed> entries;
    };
    struct Located {
        std::string parent;  // host path of the parent below the root ("" for the root)
        std::optional<HostEntry> entry;
    };

    DosError ready();
    std::string absolute(const std::string& rel) const;
    bool inside_root(const std::string& abs) const;
    DosError list(const std::string& rel, std::vector<HostEntry>& out) const;
    DosError resolve_dir(PathView path, std::string& rel) const;
    DosError locate(PathView path, DosError if_root, Located& out) const;
    DosError locate_existing(PathView path, DosError if_root, DosError if_missing, Located& out) const;
    // The host path of the entry `at` found.
    std::string entry_path(const Located& at) const;
    uint8_t attributes_of(const std::string& parent, const HostEntry& e) const;
    DosError file_path(const FileRef& ref, std::string& abs) const;
    DosError create_file(PathView path, uint8_t attributes, DosStamp now, FileRef& ref, bool exclusive);
    DosError fill_ref(const std::string& parent, const HostEntry& e, FileRef& ref) const;
    std::optional<std::string> find_search_dir(uint32_t hash);
    DosError read_listing(const std::string& rel, Listing& out);
    // The listing kept for a search, read anew when there is none; null when the directory is gone.
    const Listing* search_listing(uint32_t hash, DosError& error);

    struct KeptFd {
        std::string abs;
        int flags;  // O_RDONLY or O_WRONLY
        dev_t dev;
        ino_t ino;
        int fd;
    };
    // A descriptor for the file a FileRef names, opened with `flags`: a kept one while the path still
    // names its file, else the path checked and opened (then kept); -1 with errno set when it
    // cannot be opened, or with errno 0 when the path leads out of the root.
    int file_fd(const FileRef& ref, int flags, std::string& abs);
    void forget_fds();

    std::string given_root_;
    std::string root_;  // canonical; empty until the directory exists
    std::unordered_map<uint32_t, std::string> search_dirs_;
    std::deque<Listing> listings_;  // most recent first
    std::vector<KeptFd> kept_fds_;  // most recent last
};

}  // namespace pcsim::storage
