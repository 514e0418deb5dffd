// A FAT12/FAT16 volume on a BlockDevice: a diskette image with the file system at sector 0, or a
// hard-disk image whose partition table names a DOS FAT partition (the first one found).
//
// Caching: the BPB and the FAT are kept in memory between calls. Every call first checks the
// medium: a media change (new image path, changed line) or a write by anyone else (the
// medium's generation counter moved past this volume's own writes) drops the cache, and the
// next access reads the medium again. FAT changes are written to every FAT copy before a call
// returns. The cluster chain last walked for a file is kept while the FAT stays unchanged. A volume
// that has its image to itself (`Sole::yes`: the pcsim disk verbs) also keeps the directories last
// loaded, written through by every sector it writes and used while their cluster chains stay the
// same, so adding many files to one directory reads it once; a machine's drive does not, as the
// image may be changed by a host tool between two calls. File data is not cached.
//
// Damage (a chain that loops or leads past the end or into a free cluster, a FAT entry past the
// end, an entry whose first cluster is 1 or past the end, a file longer than its chain) fails the
// call with general failure and marks the volume corrupt: from then on it refuses to write until
// the medium is changed. corruption() says what was found.
//
// Free slots are reused first-fit, deleted (E5h) ones included; clusters are allocated first-fit
// from the start of the volume; a subdirectory grows by a cluster when it is full (the root
// cannot). Deleting or renaming an entry also deletes the long-name parts that belong to it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/storage/block_device.hpp"
#include "platform/storage/drive_fs.hpp"
#include "platform/storage/fat_bpb.hpp"
#include "platform/storage/fat_directory.hpp"
#include "platform/storage/fat_table.hpp"

namespace pcsim::storage {

class FatVolume final : public DriveFs {
  public:
    enum class Sole : bool { no, yes };  // whether nothing else writes to the image meanwhile
    explicit FatVolume(BlockDevice& device, Sole sole = Sole::no) : device_(device), sole_(sole) {}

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
    bool corrupt() const override { return corrupt_; }

    // What damage was found first; empty while the volume is sound.
    const std::string& corruption() const { return corruption_; }
    // The mounted layout (mounting when needed); nothing when the medium holds no FAT volume.
    std::optional<FatLayout> layout();

  private:
    class UnflushedGuard;

    DosError sync();
    DosError writable();
    DosError mount();
    void drop_cache();
    DosError damaged(std::string what);

    DosError read_sector(uint32_t sector, uint8_t* buffer) { return read_sectors(sector, buffer, 1); }
    DosError write_sector(uint32_t sector, const uint8_t* buffer) { return write_sectors(sector, buffer, 1); }
    DosError read_sectors(uint32_t first, uint8_t* buffer, uint32_t count);
    DosError write_sectors(uint32_t first, const uint8_t* buffer, uint32_t count);
    DosError write_zero_sectors(uint32_t first, uint32_t count);
    DosError flush_fat();

    DosError dir_sectors(uint32_t cluster, std::vector<uint32_t>& sectors);
    DosError load_dir(uint32_t cluster, DirImage& dir);
    DosError store_slot(const DirImage& dir, size_t slot);
    DosError walk(PathView path, DirImage& dir);
    DosError locate_dir(PathView path, uint32_t& cluster);
    DosError walk_parent(PathView path, DosError if_root, DirImage& parent, std::optional<size_t>& slot);
    DosError find_entry(PathView path, DosError if_root, DosError if_missing, DirImage& parent, size_t& slot);
    DosError grow_dir(DirImage& dir, size_t& slot);
    DosError take_slot(DirImage& dir, size_t& slot);
    DosError erase(DirImage& dir, size_t slot);

    DosError check_entry(const DirEntry& e);
    // The validated chain of a file; the span stays valid until the next chain lookup or cache drop.
    DosError file_chain(uint32_t first, uint32_t size, std::span<const uint32_t>& chain);
    void remember_chain(std::vector<uint32_t> chain);
    uint32_t run_sectors(std::span<const uint32_t> chain, uint32_t at, uint32_t wanted) const;
    DosError free_chain(uint32_t first);
    uint32_t allocate_cluster();
    DosError put(FileRef& ref, uint32_t position, const uint8_t* data, uint32_t length, uint32_t& done);
    DosError create_file(PathView path, uint8_t attributes, DosStamp now, FileRef& ref, bool exclusive);
    void fill_ref(const DirImage& dir, size_t slot, FileRef& ref) const;
    DosError write_boot_label(const Name83& label);

    BlockDevice& device_;
    Sole sole_;
    std::optional<FatLayout> layout_;
    std::optional<FatTable> fat_;
    // The last chain walked: valid while `first` is nonzero and the FAT is still at `revision`.
    struct ChainCache {
        uint32_t first = 0;
        uint64_t revision = 0;
        std::vector<uint32_t> clusters;
    };
    ChainCache chain_cache_;
    // Directories last loaded (most recent first), as on the medium; `at` maps their sectors to
    // their index.
    struct DirCache {
        DirImage dir;
        std::unordered_map<uint32_t, size_t> at;
        uint32_t lowest = 0, highest = 0;
    };
    std::vector<DirCache> dir_cache_;
    void note_written(uint32_t first, const uint8_t* buffer, uint32_t count);
    uint32_t known_generation_ = 0;
    bool foreign_write_seen_ = false;
    bool corrupt_ = false;
    std::string corruption_;
};

}  // namespace pcsim::storage
