/*
 * Carries out DOS file calls on a FAT12/FAT16 volume. An operation first goes through sync or
 * writable, which mount the medium when nothing valid is cached. It then walks the path to a
 * directory image, changes that image and the FAT in memory, stores the affected directory sectors
 * and ends with flush_fat. An open file lives in the caller's FileRef, whose size and first
 * cluster reach the directory entry in close. Device generations tell whether the caches still
 * match the medium.
 */
#include "platform/storage/fat_volume.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/storage/search_rules.hpp"

namespace pcsim::storage {
namespace {

using SectorBuffer = std::array<uint8_t, 512>;

DosError from_io(IoStatus s) {
    switch (s) {
        case IoStatus::ok:
            return DosError::none;
        case IoStatus::not_ready:
            return DosError::not_ready;
        case IoStatus::write_protected:
            return DosError::write_protect;
        case IoStatus::sector_not_found:
            return DosError::sector_not_found;
        case IoStatus::read_fault:
            return DosError::read_fault;
        case IoStatus::write_fault:
            return DosError::write_fault;
    }
    return DosError::general_failure;
}

bool is_fat_partition(uint8_t type) {
    return type == partition_type::fat12 || type == partition_type::fat16_small ||
           type == partition_type::fat16;
}

// Rounds up: with 1024-byte clusters, 0 bytes need 0 clusters, 1 byte needs 1 and 1025 bytes need
// 2. The byte count is 64 bits wide because adding cluster_bytes - 1 to a size near 4 GB would
// wrap in 32 bits.
uint32_t clusters_for(uint64_t bytes, uint32_t cluster_bytes) {
    return static_cast<uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

DirEntry new_entry(const Name83& name, uint8_t attributes, DosStamp stamp) {
    // Zeroing leaves first cluster and size at 0, which is a valid empty file; callers that make a
    // directory fill in the cluster afterwards.
    DirEntry e{};
    set_entry_name(e, name);
    e.attr = attributes;
    e.time = stamp.time;
    e.date = stamp.date;
    return e;
}

// Leaves the calling function with the error, evaluating the expression once. The do/while form
// makes it a single statement, so it can stand as the body of a for or an if without braces.
#define RETURN_IF_ERROR(expr)                                      \
    do {                                                           \
        if (DosError e_ = (expr); e_ != DosError::none) return e_; \
    } while (0)

}  // namespace

// A failed operation can leave FAT changes in memory that never reached the medium; they are
// thrown away, so the next call starts from what the medium holds.
class FatVolume::UnflushedGuard {
  public:
    explicit UnflushedGuard(FatVolume& v) : v_(v) {}
    ~UnflushedGuard() {
        // A successful flush_fat has already taken the dirty marks, so this does nothing then.
        // After an early return the whole cache goes, not just the FAT, and the next sync mounts
        // again.
        if (v_.fat_ && v_.fat_->has_dirty()) v_.drop_cache();
    }
    UnflushedGuard(const UnflushedGuard&) = delete;
    UnflushedGuard& operator=(const UnflushedGuard&) = delete;

  private:
    FatVolume& v_;
};

// ---- medium, mount, cache ----

void FatVolume::drop_cache() {
    // The corruption verdict is left alone here: dropping the cache does not make a damaged volume
    // writable again. sync clears the verdict when the medium is changed.
    layout_.reset();
    fat_.reset();
    chain_cache_ = {};
    dir_cache_.clear();
    foreign_write_seen_ = false;
}

// The first finding is kept as the explanation, later ones do not replace it. The returned error
// lets callers report and leave in one statement; from then on writable refuses changes while
// reads may still go ahead.
DosError FatVolume::damaged(std::string what) {
    if (!corrupt_) corruption_ = std::move(what);
    corrupt_ = true;
    return DosError::general_failure;
}

DosError FatVolume::sync() {
    // Asked before anything else, since a new medium makes both the caches and the old verdict
    // meaningless.
    if (device_.take_media_change()) {
        drop_cache();
        corrupt_ = false;
        corruption_.clear();
    }
    // A generation that moved without this object's doing means somebody else wrote to the device.
    // The contents may differ, but it is the same medium, so the corruption verdict stays.
    if (layout_ && (foreign_write_seen_ || device_.generation() != known_generation_)) drop_cache();
    if (!device_.present()) {
        drop_cache();
        return DosError::not_ready;
    }
    if (!layout_) return mount();
    return DosError::none;
}

DosError FatVolume::writable() {
    // This has to come before the corrupt_ test, because sync may clear the verdict for a new
    // medium or set it while mounting.
    RETURN_IF_ERROR(sync());
    if (corrupt_) return DosError::general_failure;
    if (device_.write_protected()) return DosError::write_protect;
    return DosError::none;
}

DosError FatVolume::mount() {
    // Taken before the first read, so that a write arriving while the mount is under way shows up
    // as a changed generation at the next sync.
    known_generation_ = device_.generation();
    SectorBuffer buf;
    RETURN_IF_ERROR(from_io(device_.read(0, buf)));
    BootSector boot;
    std::memcpy(&boot, buf.data(), sizeof boot);
    // A diskette has its boot sector in sector 0. If that sector gives no layout but carries the
    // boot signature, it is tried as a partition table instead.
    std::optional<FatLayout> found = layout_from_boot_sector(boot, 0);
    if (!found && boot.signature == kBootSignature) {
        MasterBootRecord mbr;
        std::memcpy(&mbr, buf.data(), sizeof mbr);
        for (const PartitionEntry& p : mbr.partitions) {
            // A start of 0 would lead back to the sector just rejected. The first FAT partition
            // with a usable boot sector is mounted, and later ones are not looked at.
            if (!is_fat_partition(p.type) || p.start_lba == 0) continue;
            SectorBuffer vbuf;
            RETURN_IF_ERROR(from_io(device_.read(p.start_lba, vbuf)));
            BootSector vboot;
            std::memcpy(&vboot, vbuf.data(), sizeof vboot);
            found = layout_from_boot_sector(vboot, p.start_lba);
            if (found) break;
        }
    }
    // The sum is formed in 64 bits so that a large start plus a large count cannot wrap and appear
    // to fit on the device.
    if (!found || uint64_t{found->volume_start} + found->total_sectors > device_.total_sectors()) {
        return DosError::unknown_media;
    }
    std::vector<uint8_t> fat_bytes(size_t{found->sectors_per_fat} * 512);
    RETURN_IF_ERROR(from_io(device_.read(found->volume_start + found->reserved_sectors, fat_bytes)));
    // Set after the FAT has been read: if any read fails, layout_ stays empty and the next sync
    // tries the mount again.
    layout_ = found;
    // The new table counts its revisions from 0 again, so a chain remembered from the previous
    // table could seem current if it were kept.
    chain_cache_ = {};
    fat_.emplace(*found, std::move(fat_bytes));
    // The result is ignored on purpose of the flow here: the mount succeeds and the volume stays
    // readable, while the verdict makes writable fail.
    if (!fat_->entries_valid()) damaged("a FAT entry points past the end of the volume");
    return DosError::none;
}

std::optional<FatLayout> FatVolume::layout() {
    if (sync() != DosError::none) return std::nullopt;
    return layout_;
}

// Sector numbers in this class count from the start of the volume; the partition offset is added
// here and in write_sectors. A mounted layout is required.
DosError FatVolume::read_sectors(uint32_t first, uint8_t* buffer, uint32_t count) {
    return from_io(
        device_.read(layout_->volume_start + first, std::span<uint8_t>(buffer, size_t{count} * 512)));
}

DosError FatVolume::write_sectors(uint32_t first, const uint8_t* buffer, uint32_t count) {
    uint32_t before = 0;
    const IoStatus s = device_.write(layout_->volume_start + first,
                                     std::span<const uint8_t>(buffer, size_t{count} * 512), &before);
    if (s == IoStatus::ok) {
        // The write reports the generation it found. If that is not the one last known, another
        // writer came in between. The flag must remember this, because the next line overwrites
        // the number that shows it. The caches are dropped at the next sync, not here, since the
        // running operation still uses layout_ and fat_.
        if (before != known_generation_) foreign_write_seen_ = true;
        known_generation_ = before + 1;
        note_written(first, buffer, count);
    } else {
        dir_cache_.clear();  // what reached the medium is not known
    }
    return from_io(s);
}

// Keeps the cached directory equal to the medium.
void FatVolume::note_written(uint32_t first, const uint8_t* buffer, uint32_t count) {
    // File data passes through here too, not just directory sectors: a cached directory that was
    // removed may have had its clusters reused. The lowest and highest sectors rule out most
    // writes without a lookup for each sector.
    for (DirCache& c : dir_cache_) {
        if (first > c.highest || first + count <= c.lowest) continue;
        for (uint32_t i = 0; i < count; ++i) {
            const auto it = c.at.find(first + i);
            if (it == c.at.end()) continue;
            // The map gives the sector's position within the directory. Position 2, for example,
            // covers entries 32 to 47, as 16 entries fill a sector.
            std::memcpy(&c.dir.entries[it->second * kEntriesPerSector], buffer + size_t{i} * 512, 512);
        }
    }
}

DosError FatVolume::write_zero_sectors(uint32_t first, uint32_t count) {
    const SectorBuffer zero{};
    for (uint32_t i = 0; i < count; ++i) RETURN_IF_ERROR(write_sector(first + i, zero.data()));
    return DosError::none;
}

// Writes each changed FAT sector to all copies. With 1 reserved sector and 9 sectors per FAT,
// sector 2 of the table goes to volume sectors 3 and 12. Operations call it last, after their
// directory or data sectors.
DosError FatVolume::flush_fat() {
    for (uint32_t s : fat_->take_dirty()) {
        for (uint32_t copy = 0; copy < layout_->fat_count; ++copy) {
            const DosError e = write_sector(layout_->reserved_sectors + copy * layout_->sectors_per_fat + s,
                                            fat_->sector(s).data());
            if (e != DosError::none) {
                // take_dirty has already cleared the marks, so the guard would see nothing left to
                // discard; the cache has to be dropped here.
                drop_cache();  // memory and medium may now differ
                return e;
            }
        }
    }
    return DosError::none;
}

// ---- directories ----

// The sectors of the directory starting at `cluster` (0: the root), in order.
DosError FatVolume::dir_sectors(uint32_t cluster, std::vector<uint32_t>& sectors) {
    sectors.clear();
    // The root of these volumes is a fixed run of sectors outside the cluster area, so it has no
    // chain to follow.
    if (cluster == 0) {
        for (uint32_t i = 0; i < layout_->root_dir_sectors; ++i)
            sectors.push_back(layout_->root_dir_sector + i);
        return DosError::none;
    }
    std::vector<uint32_t> chain;
    if (fat_->chain(cluster, chain) != ChainStatus::ok)
        return damaged("a directory's cluster chain is broken");
    for (uint32_t c : chain) {
        for (uint32_t i = 0; i < layout_->sectors_per_cluster; ++i)
            sectors.push_back(layout_->cluster_sector(c) + i);
    }
    return DosError::none;
}

// Fills dir with the sector list and entries of a directory, from the cache when possible. The
// sector list is worked out from the FAT even then, because comparing it is how a cached image of
// a directory that has since grown or been replaced is recognised.
DosError FatVolume::load_dir(uint32_t cluster, DirImage& dir) {
    dir = DirImage{};
    dir.cluster = cluster;
    RETURN_IF_ERROR(dir_sectors(cluster, dir.sectors));
    const auto cached = std::find_if(dir_cache_.begin(), dir_cache_.end(),
                                     [&](const DirCache& c) { return c.dir.cluster == cluster; });
    if (cached != dir_cache_.end()) {
        if (cached->dir.sectors == dir.sectors) {
            dir.entries = cached->dir.entries;
            return DosError::none;
        }
        dir_cache_.erase(cached);
    }
    dir.entries.resize(dir.sectors.size() * kEntriesPerSector);
    for (size_t i = 0; i < dir.sectors.size();) {
        // Sectors that follow each other on the medium are read in one go.
        size_t run = 1;
        while (i + run < dir.sectors.size() && dir.sectors[i + run] == dir.sectors[i] + run) ++run;
        RETURN_IF_ERROR(read_sectors(dir.sectors[i],
                                     reinterpret_cast<uint8_t*>(&dir.entries[i * kEntriesPerSector]),
                                     static_cast<uint32_t>(run)));
        i += run;
    }
    // With Sole::no the image is handed back but not kept in dir_cache_.
    if (sole_ == Sole::no) return DosError::none;
    DirCache cache{dir, {}, 0, 0};
    for (size_t i = 0; i < dir.sectors.size(); ++i) cache.at.emplace(dir.sectors[i], i);
    if (!dir.sectors.empty()) {
        cache.lowest = *std::min_element(dir.sectors.begin(), dir.sectors.end());
        cache.highest = *std::max_element(dir.sectors.begin(), dir.sectors.end());
    }
    constexpr size_t kKeptDirectories = 4;
    // New images go to the front and the one loaded longest ago falls off the back. A hit does not
    // move an image forward.
    if (dir_cache_.size() >= kKeptDirectories) dir_cache_.pop_back();
    dir_cache_.insert(dir_cache_.begin(), std::move(cache));
    return DosError::none;
}

// Writes the whole sector that holds the slot: for slot 37 that is entries 32 to 47. The 15
// neighbours come from the image as well, so the image must be up to date, and several changes
// within one sector can share a single call.
DosError FatVolume::store_slot(const DirImage& dir, size_t slot) {
    SectorBuffer buf;
    const size_t first = slot - slot % kEntriesPerSector;
    std::memcpy(buf.data(), &dir.entries[first], 512);
    return write_sector(dir.sector_of(slot), buf.data());
}

// Rejects an entry whose cluster cannot be followed. Cluster 0 is accepted for an empty file and
// for a dotdot entry, where it stands for the root; any other directory needs a cluster. The rest
// of the chain is checked when it is walked.
DosError FatVolume::check_entry(const DirEntry& e) {
    const uint32_t c = e.first_cluster;
    const bool is_dir = (e.attr & attr::directory) != 0;
    if (c == 0 && (is_dir ? entry_name(e) != dotdot_name() : e.size != 0)) {
        return damaged("an entry with data has no first cluster");
    }
    if (c != 0 && !fat_->in_range(c)) return damaged("an entry's first cluster lies outside the volume");
    return DosError::none;
}

// Loads the directory that `path` names, from the root.
DosError FatVolume::walk(PathView path, DirImage& dir) {
    RETURN_IF_ERROR(load_dir(0, dir));
    for (const Name83& name : path) {
        const std::optional<size_t> slot = find_named(dir, name);
        if (!slot || !(dir.entries[*slot].attr & attr::directory)) return DosError::path_not_found;
        // Copied, because load_dir empties dir before it uses its other argument.
        const DirEntry e = dir.entries[*slot];
        RETURN_IF_ERROR(check_entry(e));
        RETURN_IF_ERROR(load_dir(e.first_cluster, dir));
    }
    return DosError::none;
}

// The first cluster of the directory that `path` names (0: the root), its chain checked; the
// directory itself is not read.
DosError FatVolume::locate_dir(PathView path, uint32_t& cluster) {
    cluster = 0;
    if (path.empty()) return DosError::none;
    DirImage parent;
    RETURN_IF_ERROR(walk(path.first(path.size() - 1), parent));
    const std::optional<size_t> slot = find_named(parent, path.back());
    if (!slot || !(parent.entries[*slot].attr & attr::directory)) return DosError::path_not_found;
    const DirEntry e = parent.entries[*slot];
    RETURN_IF_ERROR(check_entry(e));
    std::vector<uint32_t> sectors;
    // Called for its check of the chain; the list itself is not needed.
    RETURN_IF_ERROR(dir_sectors(e.first_cluster, sectors));
    cluster = e.first_cluster;
    return DosError::none;
}

// Loads the parent of `path` and finds its last component there; `slot` stays empty when the name
// is free. An empty path (the root itself) fails with `if_root`.
DosError FatVolume::walk_parent(PathView path, DosError if_root, DirImage& parent,
                                std::optional<size_t>& slot) {
    if (path.empty()) return if_root;
    RETURN_IF_ERROR(walk(path.first(path.size() - 1), parent));
    slot = find_named(parent, path.back());
    return DosError::none;
}

// As walk_parent, for an entry that must exist: a free name fails with `if_missing`.
DosError FatVolume::find_entry(PathView path, DosError if_root, DosError if_missing, DirImage& parent,
                               size_t& slot) {
    std::optional<size_t> found;
    RETURN_IF_ERROR(walk_parent(path, if_root, parent, found));
    if (!found) return if_missing;
    slot = *found;
    return DosError::none;
}

// Marks the cluster as the end of a chain at once, so that the next call finds a different one.
// The mark exists in memory until flush_fat; 0 means the volume is full.
uint32_t FatVolume::allocate_cluster() {
    const uint32_t c = fat_->find_free();
    if (c != 0) fat_->set_end_of_chain(c);
    return c;
}

// Adds one zeroed cluster to a full directory and returns its first slot. The root has a fixed
// size and cannot grow, and other directories stop at 65536 entries. The FAT link stays in memory,
// so the caller has to flush.
DosError FatVolume::grow_dir(DirImage& dir, size_t& slot) {
    constexpr size_t kMaxDirEntries = 65536;
    const size_t per_cluster = size_t{layout_->sectors_per_cluster} * kEntriesPerSector;
    if (dir.cluster == 0 || dir.entries.size() + per_cluster > kMaxDirEntries) return DosError::access_denied;
    std::vector<uint32_t> chain;
    if (fat_->chain(dir.cluster, chain) != ChainStatus::ok)
        return damaged("a directory's cluster chain is broken");
    const uint32_t c = allocate_cluster();
    if (c == 0) return DosError::access_denied;
    fat_->set(chain.back(), c);
    // Old contents of the cluster would otherwise be read as entries. A zero first byte marks the
    // end of the directory, so zeroed slots count as unused.
    RETURN_IF_ERROR(write_zero_sectors(layout_->cluster_sector(c), layout_->sectors_per_cluster));
    slot = dir.entries.size();
    for (uint32_t i = 0; i < layout_->sectors_per_cluster; ++i)
        dir.sectors.push_back(layout_->cluster_sector(c) + i);
    // The added entries are zero, matching what was just written. The cached image still has the
    // shorter sector list and is thrown out at the next load.
    dir.entries.resize(dir.sectors.size() * kEntriesPerSector);
    return DosError::none;
}

DosError FatVolume::take_slot(DirImage& dir, size_t& slot) {
    if (std::optional<size_t> free = find_free_slot(dir)) {
        slot = *free;
        return DosError::none;
    }
    return grow_dir(dir, slot);
}

// Marks the entry and its long-name slots as deleted. Slots 14, 15 and 16 touch the directory's
// sectors 0 and 1, so after sorting and removing duplicates two sectors are written instead of
// three. The clusters are not freed here.
DosError FatVolume::erase(DirImage& dir, size_t slot) {
    std::vector<size_t> slots = long_name_slots(dir, slot);
    slots.push_back(slot);
    std::vector<uint32_t> sectors;
    for (size_t s : slots) {
        dir.entries[s].name[0] = static_cast<char>(kDeletedMark);
        sectors.push_back(static_cast<uint32_t>(s / kEntriesPerSector));
    }
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    for (uint32_t s : sectors) RETURN_IF_ERROR(store_slot(dir, size_t{s} * kEntriesPerSector));
    return DosError::none;
}

// ---- clusters ----

DosError FatVolume::file_chain(uint32_t first, uint32_t size, std::span<const uint32_t>& chain) {
    chain = {};
    if (first == 0) {
        if (size != 0) return damaged("a file with data has no first cluster");
        return DosError::none;
    }
    if (chain_cache_.first != first || chain_cache_.revision != fat_->revision()) {
        // Cleared before the walk, so a chain that fails halfway is not taken for a good one
        // later. Cluster 0 cannot match, as it is handled above.
        chain_cache_.first = 0;
        switch (fat_->chain(first, chain_cache_.clusters)) {
            case ChainStatus::ok:
                break;
            case ChainStatus::loop:
                return damaged("a cluster chain loops");
            case ChainStatus::out_of_range:
                return damaged("a cluster chain leads outside the volume or into a free cluster");
        }
        chain_cache_.first = first;
        chain_cache_.revision = fat_->revision();
    }
    if (chain_cache_.clusters.size() < clusters_for(size, layout_->cluster_bytes()))
        return damaged("a file is longer than its chain");
    chain = chain_cache_.clusters;
    return DosError::none;
}

// Caches a chain that matches the FAT as it is now.
void FatVolume::remember_chain(std::vector<uint32_t> chain) {
    if (chain.empty()) return;
    chain_cache_.first = chain.front();
    chain_cache_.revision = fat_->revision();
    chain_cache_.clusters = std::move(chain);
}

// How many of `wanted` sectors from file offset `at` (sector aligned) follow each other on the
// medium: the rest of the cluster, and on through physically consecutive clusters.
uint32_t FatVolume::run_sectors(std::span<const uint32_t> chain, uint32_t at, uint32_t wanted) const {
    // With 1024-byte clusters, chain 5, 6, 9 and 5 sectors wanted from offset 512: 1 sector is
    // left in cluster 5, cluster 6 follows directly and adds 2, and cluster 9 does not follow. The
    // result is 3.
    const uint32_t cb = layout_->cluster_bytes();
    size_t index = at / cb;
    uint32_t n = std::min(wanted, (cb - at % cb) / 512);
    while (n < wanted && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1) {
        ++index;
        n = std::min(wanted, n + layout_->sectors_per_cluster);
    }
    return n;
}

DosError FatVolume::free_chain(uint32_t first) {
    if (first == 0) return DosError::none;
    std::span<const uint32_t> chain;
    // Size 0 skips the length check, so a chain that is too short for its file can still be freed.
    // Freeing changes the FAT's revision, which makes the cached chain stale for the next caller,
    // but the span stays usable during the loop.
    RETURN_IF_ERROR(file_chain(first, 0, chain));
    for (uint32_t c : chain) fat_->set_free(c);
    return DosError::none;
}

// ---- files ----

void FatVolume::fill_ref(const DirImage& dir, size_t slot, FileRef& ref) const {
    const DirEntry& e = dir.entries[slot];
    // Clears the flags too, so a file that is opened and not changed needs no write in close.
    std::memset(&ref, 0, sizeof ref);
    ref.backend = static_cast<uint8_t>(FileBackend::fat);
    ref.attr = e.attr;
    ref.size = e.size;
    ref.time = e.time;
    ref.date = e.date;
    const Name83 name = entry_name(e);
    std::memcpy(ref.name, name.data(), 11);
    ref.first_cluster = e.first_cluster;
    // close finds the entry again by this sector and index, without the path. That is why rename
    // keeps the slot within a directory.
    ref.entry_sector = dir.sector_of(slot);
    ref.entry_index = dir.index_in_sector(slot);
}

DosError FatVolume::open(PathView path, FileRef& ref) {
    RETURN_IF_ERROR(sync());
    DirImage dir;
    size_t slot = 0;
    RETURN_IF_ERROR(find_entry(path, DosError::access_denied, DosError::file_not_found, dir, slot));
    const DirEntry& e = dir.entries[slot];
    if (e.attr & attr::directory) return DosError::access_denied;
    RETURN_IF_ERROR(check_entry(e));
    fill_ref(dir, slot, ref);
    return DosError::none;
}

// Creates an empty file, or empties an existing one unless exclusive is set. With exclusive, any
// entry of that name fails with file_exists, even a directory. The archive attribute is added in
// both cases.
DosError FatVolume::create_file(PathView path, uint8_t attributes, DosStamp now, FileRef& ref,
                                bool exclusive) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    if (attributes & ~kSettableAttributes) return DosError::access_denied;
    DirImage dir;
    std::optional<size_t> slot;
    RETURN_IF_ERROR(walk_parent(path, DosError::access_denied, dir, slot));
    // path.back() is valid here because walk_parent has already refused an empty path.
    const DirEntry fresh = new_entry(path.back(), static_cast<uint8_t>(attributes | attr::archive), now);
    if (slot) {
        const DirEntry& old = dir.entries[*slot];
        if (exclusive) return DosError::file_exists;
        if (old.attr & (attr::directory | attr::read_only)) return DosError::access_denied;
        RETURN_IF_ERROR(check_entry(old));
        RETURN_IF_ERROR(free_chain(old.first_cluster));
        // The name is not touched, so long-name entries in front of it still belong to it.
        DirEntry& e = dir.entries[*slot];
        e.attr = fresh.attr;
        e.time = fresh.time;
        e.date = fresh.date;
        e.first_cluster = 0;
        e.size = 0;
    } else {
        size_t free_slot = 0;
        RETURN_IF_ERROR(take_slot(dir, free_slot));
        slot = free_slot;
        dir.entries[*slot] = fresh;
    }
    // The entry goes out before the FAT. If the flush then fails for an overwritten file, clusters
    // remain marked in use without an owner, but no entry points to clusters already freed.
    RETURN_IF_ERROR(store_slot(dir, *slot));
    RETURN_IF_ERROR(flush_fat());
    fill_ref(dir, *slot, ref);
    return DosError::none;
}

DosError FatVolume::create(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) {
    return create_file(path, attributes, now, ref, false);
}

DosError FatVolume::create_new(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) {
    return create_file(path, attributes, now, ref, true);
}

DosError FatVolume::read(FileRef& ref, uint32_t position, std::span<uint8_t> out, uint32_t& done) {
    done = 0;
    RETURN_IF_ERROR(sync());
    if (ref.backend != static_cast<uint8_t>(FileBackend::fat)) return DosError::invalid_handle;
    // Reading at or past the end succeeds with 0 bytes. The size is the one in the ref, which may
    // be newer than the directory entry while the file is open.
    if (position >= ref.size || out.empty()) return DosError::none;
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(out.size(), ref.size - position));
    std::span<const uint32_t> chain;
    RETURN_IF_ERROR(file_chain(ref.first_cluster, ref.size, chain));
    const uint32_t cb = layout_->cluster_bytes();
    SectorBuffer buf;
    while (done < length) {
        const uint32_t at = position + done;
        // With 1024-byte clusters, position 1500 lies in the second cluster of the chain, in its
        // first sector, at byte 476 of that sector. The index stays within the chain because
        // file_chain has compared its length with ref.size.
        const uint32_t sector = layout_->cluster_sector(chain[at / cb]) + (at % cb) / 512;
        const uint32_t offset = at % 512;
        if (offset == 0 && length - done >= 512) {
            // Whole sectors go straight into the caller's buffer, a contiguous run at a time.
            const uint32_t count = run_sectors(chain, at, (length - done) / 512);
            RETURN_IF_ERROR(read_sectors(sector, out.data() + done, count));
            done += count * 512;
            continue;
        }
        const uint32_t take = std::min(512 - offset, length - done);
        RETURN_IF_ERROR(read_sector(sector, buf.data()));
        std::memcpy(out.data() + done, buf.data() + offset, take);
        done += take;
    }
    return DosError::none;
}

// Writes `length` bytes of `data` (zeros when null) at `position`, zero-filling any gap after the
// current end. Allocates what is needed, as far as the volume has room.
DosError FatVolume::put(FileRef& ref, uint32_t position, const uint8_t* data, uint32_t length,
                        uint32_t& done) {
    UnflushedGuard guard(*this);
    done = 0;
    RETURN_IF_ERROR(writable());
    if (ref.backend != static_cast<uint8_t>(FileBackend::fat)) return DosError::invalid_handle;
    // A file's size has to fit in 32 bits, so the length is cut to end at 0xFFFFFFFF at most.
    length = static_cast<uint32_t>(std::min<uint64_t>(length, uint64_t{0xFFFFFFFF} - position));
    std::span<const uint32_t> walked;
    RETURN_IF_ERROR(file_chain(ref.first_cluster, ref.size, walked));
    // Extend or trim the cached chain in place; it is cached again once the FAT matches it.
    std::vector<uint32_t> chain;
    // Moving takes the storage that walked refers to, so walked is not used after this. Emptying
    // the cache next means an early error leaves no half-changed chain behind.
    if (!walked.empty()) chain = std::move(chain_cache_.clusters);
    chain_cache_ = {};
    const uint32_t cb = layout_->cluster_bytes();
    const uint32_t old_size = ref.size;
    const uint64_t wanted_end = std::max<uint64_t>(uint64_t{position} + length, old_size);

    while (chain.size() < clusters_for(wanted_end, cb)) {
        const uint32_t c = allocate_cluster();
        // A full volume is not an error at this point; the write is shortened to the clusters
        // obtained.
        if (c == 0) break;
        if (chain.empty()) {
            ref.first_cluster = c;
        } else {
            fat_->set(chain.back(), c);
        }
        chain.push_back(c);
    }
    const uint64_t capacity = uint64_t{chain.size()} * cb;
    // An empty file with 1024-byte clusters and 3 clusters free: writing 5000 bytes at 0 stores
    // 3072. Writing 10 bytes at 4000 stores nothing, because the gap alone does not fit, and the
    // three clusters are given back below.
    const uint32_t written =
        position >= capacity ? 0 : static_cast<uint32_t>(std::min<uint64_t>(length, capacity - position));
    const uint32_t new_size = std::max(old_size, written ? position + written : old_size);
    // Give back what a short write allocated but does not use.
    const uint32_t keep = clusters_for(new_size, cb);
    if (chain.size() > keep) {
        for (size_t i = keep; i < chain.size(); ++i) fat_->set_free(chain[i]);
        chain.resize(keep);
        if (keep == 0) {
            ref.first_cluster = 0;
        } else {
            fat_->set_end_of_chain(chain.back());
        }
    }

    // Zero the gap [old_size, position), then the data, sector by sector.
    const uint32_t fill_from = std::min(old_size, position);
    const uint32_t fill_to = written ? position + written : fill_from;
    SectorBuffer buf;
    for (uint32_t at = fill_from; at < fill_to;) {
        const uint32_t sector = layout_->cluster_sector(chain[at / cb]) + (at % cb) / 512;
        const uint32_t offset = at % 512;
        if (data && at >= position && offset == 0 && fill_to - at >= 512) {
            // Whole sectors of data go straight from the caller's buffer, a contiguous run at a time.
            const uint32_t count = run_sectors(chain, at, (fill_to - at) / 512);
            RETURN_IF_ERROR(write_sectors(sector, data + (at - position), count));
            at += count * 512;
            continue;
        }
        const uint32_t take = std::min(512 - offset, fill_to - at);
        // A sector written in part is read first to keep its other bytes. A full sector of zeros
        // needs no read.
        if (offset != 0 || take != 512) {
            RETURN_IF_ERROR(read_sector(sector, buf.data()));
        }
        for (uint32_t i = 0; i < take; ++i) {
            const uint32_t file_pos = at + i;
            buf[offset + i] = (data && file_pos >= position) ? data[file_pos - position] : 0;
        }
        RETURN_IF_ERROR(write_sector(sector, buf.data()));
        at += take;
    }
    // The chain now agrees with the FAT, and the revision is read at this moment. Doing it before
    // the last FAT change would make the entry stale at once.
    remember_chain(std::move(chain));
    ref.size = new_size;
    ref.flags |= file_flag::modified;
    ref.attr |= attr::archive;
    done = written;
    // Data sectors are on the medium before the FAT that links them. The directory entry is not
    // updated here; the modified flag leaves that to close.
    return flush_fat();
}

DosError FatVolume::write(FileRef& ref, uint32_t position, std::span<const uint8_t> in, uint32_t& done) {
    done = 0;
    // An empty write changes nothing and does not set the modified flag.
    if (in.empty()) return DosError::none;
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(in.size(), 0xFFFFFFFF));
    return put(ref, position, in.data(), length, done);
}

DosError FatVolume::set_size(FileRef& ref, uint32_t size) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    if (ref.backend != static_cast<uint8_t>(FileBackend::fat)) return DosError::invalid_handle;
    if (size > ref.size) {
        uint32_t done = 0;
        // Growing is a write of zeros at the current end. put has its own guard and flushes the
        // FAT itself.
        return put(ref, ref.size, nullptr, size - ref.size, done);
    }
    std::span<const uint32_t> chain;
    RETURN_IF_ERROR(file_chain(ref.first_cluster, ref.size, chain));
    // With 1024-byte clusters, size 1025 keeps 2 clusters. Of a chain of 4 the last two are freed
    // and the second becomes the end. If the count stays the same, the FAT is not changed.
    const uint32_t keep = clusters_for(size, layout_->cluster_bytes());
    for (size_t i = keep; i < chain.size(); ++i) fat_->set_free(chain[i]);
    if (keep == 0) {
        ref.first_cluster = 0;
    } else if (keep < chain.size()) {
        fat_->set_end_of_chain(chain[keep - 1]);
    }
    ref.size = size;
    ref.flags |= file_flag::modified;
    ref.attr |= attr::archive;
    return flush_fat();
}

// Writes the ref's size, first cluster and time into the directory entry, if anything changed. The
// FAT is not flushed here because put and set_size have done so already. An unchanged file returns
// without touching the device.
DosError FatVolume::close(FileRef& ref, DosStamp now) {
    if (ref.backend != static_cast<uint8_t>(FileBackend::fat)) return DosError::invalid_handle;
    if (!(ref.flags & (file_flag::modified | file_flag::stamp_set))) return DosError::none;
    RETURN_IF_ERROR(writable());
    // The ref is held by the caller and may not fit the volume now mounted, so its position is
    // checked before it is used to address a sector and an offset in the buffer.
    if (ref.entry_sector >= layout_->total_sectors || ref.entry_index >= kEntriesPerSector) {
        return DosError::invalid_handle;
    }
    SectorBuffer buf;
    RETURN_IF_ERROR(read_sector(ref.entry_sector, buf.data()));
    DirEntry e;
    std::memcpy(&e, buf.data() + ref.entry_index * sizeof(DirEntry), sizeof e);
    if (!is_live(e) || (e.attr & (attr::directory | attr::volume))) {
        ref.flags = 0;  // the entry went away while the file was open; nothing to update
        return DosError::none;
    }
    // A time set explicitly for the file is kept; otherwise the moment of closing counts as the
    // time of the change.
    if (!(ref.flags & file_flag::stamp_set)) {
        ref.time = now.time;
        ref.date = now.date;
    }
    e.size = ref.size;
    e.first_cluster = static_cast<uint16_t>(ref.first_cluster);
    e.time = ref.time;
    e.date = ref.date;
    if (ref.flags & file_flag::modified) e.attr |= attr::archive;
    std::memcpy(buf.data() + ref.entry_index * sizeof(DirEntry), &e, sizeof e);
    RETURN_IF_ERROR(write_sector(ref.entry_sector, buf.data()));
    // Cleared after the write has succeeded; on an error the flags stay set, so another close
    // would try again.
    ref.flags = 0;
    return DosError::none;
}

// ---- names and attributes ----

DosError FatVolume::remove(PathView path) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    DirImage dir;
    size_t slot = 0;
    RETURN_IF_ERROR(find_entry(path, DosError::file_not_found, DosError::file_not_found, dir, slot));
    const DirEntry e = dir.entries[slot];
    if (e.attr & (attr::directory | attr::read_only)) return DosError::access_denied;
    RETURN_IF_ERROR(check_entry(e));
    RETURN_IF_ERROR(free_chain(e.first_cluster));
    // Freed clusters are still marked in use on the medium at this point. If erasing fails, the
    // guard discards the freeing, so an entry that survives still has its clusters.
    RETURN_IF_ERROR(erase(dir, slot));
    return flush_fat();
}

DosError FatVolume::rename(PathView from, PathView to) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    if (from.empty()) return DosError::file_not_found;
    if (to.empty()) return DosError::access_denied;
    DirImage source;
    size_t source_slot = 0;
    RETURN_IF_ERROR(
        find_entry(from, DosError::file_not_found, DosError::file_not_found, source, source_slot));
    DirImage target;
    std::optional<size_t> taken;
    RETURN_IF_ERROR(walk_parent(to, DosError::access_denied, target, taken));
    // Any existing entry of the new name blocks the rename, and that includes renaming a file to
    // its present name.
    if (taken) return DosError::access_denied;
    const DirEntry moved = source.entries[source_slot];

    if (target.cluster == source.cluster) {
        // Same directory: the entry keeps its slot, so open files stay valid.
        for (size_t s : long_name_slots(source, source_slot)) {
            source.entries[s].name[0] = static_cast<char>(kDeletedMark);
            RETURN_IF_ERROR(store_slot(source, s));
        }
        set_entry_name(source.entries[source_slot], to.back());
        RETURN_IF_ERROR(store_slot(source, source_slot));
        return flush_fat();
    }
    // A directory cannot move, because its dotdot entry holds the cluster of its present parent.
    if (moved.attr & attr::directory) return DosError::access_denied;
    size_t slot = 0;
    RETURN_IF_ERROR(take_slot(target, slot));
    target.entries[slot] = moved;
    set_entry_name(target.entries[slot], to.back());
    // The new entry is stored before the old one is erased, so a failure in between leaves the
    // file under two names and not under none.
    RETURN_IF_ERROR(store_slot(target, slot));
    RETURN_IF_ERROR(erase(source, source_slot));
    // Needed for the case where take_slot had to extend the target directory.
    return flush_fat();
}

DosError FatVolume::get_attributes(PathView path, uint8_t& attributes) {
    RETURN_IF_ERROR(sync());
    DirImage dir;
    size_t slot = 0;
    RETURN_IF_ERROR(find_entry(path, DosError::file_not_found, DosError::file_not_found, dir, slot));
    attributes = dir.entries[slot].attr;
    return DosError::none;
}

DosError FatVolume::set_attributes(PathView path, uint8_t attributes) {
    RETURN_IF_ERROR(writable());
    DirImage dir;
    size_t slot = 0;
    RETURN_IF_ERROR(find_entry(path, DosError::file_not_found, DosError::file_not_found, dir, slot));
    DirEntry& e = dir.entries[slot];
    // The directory bit cannot be changed. A caller may pass it for a directory, where it makes no
    // difference, but passing it for a file is refused. There is no guard, as the FAT is not
    // changed here.
    const uint8_t keep = e.attr & attr::directory;
    if (attributes & ~(kSettableAttributes | keep)) return DosError::access_denied;
    e.attr = static_cast<uint8_t>(attributes | keep);
    return store_slot(dir, slot);
}

// ---- directories ----

DosError FatVolume::make_dir(PathView path, DosStamp now) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    DirImage parent;
    std::optional<size_t> existing;
    RETURN_IF_ERROR(walk_parent(path, DosError::access_denied, parent, existing));
    if (existing) return DosError::access_denied;
    // Taken before the slot, as finding a slot may need a further cluster for the parent. If a
    // later step fails, the guard gives both back by discarding the FAT changes.
    const uint32_t c = allocate_cluster();
    if (c == 0) return DosError::access_denied;
    size_t slot = 0;
    RETURN_IF_ERROR(take_slot(parent, slot));
    RETURN_IF_ERROR(write_zero_sectors(layout_->cluster_sector(c), layout_->sectors_per_cluster));
    SectorBuffer buf{};
    DirEntry dot = new_entry(dot_name(), attr::directory, now);
    dot.first_cluster = static_cast<uint16_t>(c);
    DirEntry dotdot = new_entry(dotdot_name(), attr::directory, now);
    // For a parent that is the root this is 0, which is the value check_entry accepts for a dotdot
    // entry.
    dotdot.first_cluster = static_cast<uint16_t>(parent.cluster);
    std::memcpy(buf.data(), &dot, sizeof dot);
    std::memcpy(buf.data() + sizeof dot, &dotdot, sizeof dotdot);
    RETURN_IF_ERROR(write_sector(layout_->cluster_sector(c), buf.data()));
    DirEntry entry = new_entry(path.back(), attr::directory, now);
    entry.first_cluster = static_cast<uint16_t>(c);
    parent.entries[slot] = entry;
    // The new directory's own sectors are complete by now, so the parent does not point to one
    // with old contents.
    RETURN_IF_ERROR(store_slot(parent, slot));
    return flush_fat();
}

DosError FatVolume::remove_dir(PathView path) {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    DirImage parent;
    size_t slot = 0;
    RETURN_IF_ERROR(find_entry(path, DosError::access_denied, DosError::path_not_found, parent, slot));
    if (!(parent.entries[slot].attr & attr::directory)) return DosError::path_not_found;
    // The entry is copied for use after the checks. The directory is then loaded in full, because
    // it may be removed only if it holds nothing but its dot entries.
    const DirEntry e = parent.entries[slot];
    RETURN_IF_ERROR(check_entry(e));
    DirImage dir;
    RETURN_IF_ERROR(load_dir(e.first_cluster, dir));
    if (!holds_only_dots(dir)) return DosError::access_denied;
    RETURN_IF_ERROR(free_chain(e.first_cluster));
    RETURN_IF_ERROR(erase(parent, slot));
    return flush_fat();
}

DosError FatVolume::check_dir(PathView path) {
    RETURN_IF_ERROR(sync());
    DirImage dir;
    return walk(path, dir);
}

// ---- searches ----

DosError FatVolume::find_first(PathView directory, const Name83& pattern, uint8_t search_attr,
                               FindState& state, FindEntry& out) {
    RETURN_IF_ERROR(sync());
    uint32_t cluster = 0;
    RETURN_IF_ERROR(locate_dir(directory, cluster));
    // The state records the directory's cluster, not its contents, so later calls need nothing but
    // the state and the volume.
    begin_search(state, pattern, search_attr, cluster);
    return find_next(state, out);
}

DosError FatVolume::find_next(FindState& state, FindEntry& out) {
    RETURN_IF_ERROR(sync());
    if (state.next_index == kFindDone) return DosError::no_more_files;
    // A search state may be stale (another medium, a directory removed since): a directory that
    // is no longer a sound chain ends the search without judging the volume.
    std::vector<uint32_t> chain;
    // The chain is checked here first because dir_sectors would report a broken one as damage and
    // so block writing. The root has no chain and skips this.
    if (state.directory != 0 &&
        (!fat_->in_range(state.directory) || fat_->chain(state.directory, chain) != ChainStatus::ok)) {
        state.next_index = kFindDone;
        return DosError::no_more_files;
    }
    // Only the sectors from the search position on are read, so listing a directory reads it once.
    std::vector<uint32_t> sectors;
    RETURN_IF_ERROR(dir_sectors(state.directory, sectors));
    const Name83 pattern = search_pattern(state);
    // Position 37 starts in the directory's third sector at entry 5. In later sectors the max
    // below picks the sector's own first entry. A read error leaves the position as it was, so the
    // same call can be repeated.
    for (size_t s = state.next_index / kEntriesPerSector; s < sectors.size(); ++s) {
        SectorBuffer buf;
        RETURN_IF_ERROR(read_sector(sectors[s], buf.data()));
        for (size_t i = std::max<size_t>(state.next_index, s * kEntriesPerSector);
             i < (s + 1) * kEntriesPerSector; ++i) {
            DirEntry e;
            std::memcpy(&e, buf.data() + (i % kEntriesPerSector) * sizeof e, sizeof e);
            // An end slot says that the rest of the directory is unused, so no further sector is
            // read.
            if (is_end_slot(e)) {
                state.next_index = kFindDone;
                return DosError::no_more_files;
            }
            if (!is_live(e) || !search_accepts(e.attr, state.search_attr)) continue;
            const Name83 name = entry_name(e);
            if (!match83(pattern, name)) continue;
            out = found_entry(name, e.attr, e.time, e.date, e.size);
            search_found(state, i);
            return DosError::none;
        }
    }
    state.next_index = kFindDone;
    return DosError::no_more_files;
}

// ---- label and space ----

DosError FatVolume::get_label(std::string& label) {
    label.clear();
    RETURN_IF_ERROR(sync());
    DirImage root;
    RETURN_IF_ERROR(load_dir(0, root));
    if (std::optional<size_t> slot = find_label(root)) label = format_label(entry_name(root.entries[*slot]));
    return DosError::none;
}

DosError FatVolume::write_boot_label(const Name83& label) {
    SectorBuffer buf;
    RETURN_IF_ERROR(read_sector(0, buf.data()));
    BootSector boot;
    std::memcpy(&boot, buf.data(), sizeof boot);
    // Without this mark the boot sector has no valid label field. That is not an error: the label
    // in the root directory is enough.
    if (boot.extended_signature != kExtendedBootSignature) return DosError::none;
    std::memcpy(boot.volume_label, label.data(), 11);
    std::memcpy(buf.data(), &boot, sizeof boot);
    return write_sector(0, buf.data());
}

DosError FatVolume::set_label(std::string_view label, DosStamp now) {
    UnflushedGuard guard(*this);
    if (label.find_first_not_of(' ') == std::string_view::npos) {
        const DosError e = delete_label();
        // A blank label means removal, and having no label to remove counts as success here,
        // unlike in delete_label.
        return e == DosError::file_not_found ? DosError::none : e;
    }
    RETURN_IF_ERROR(writable());
    const std::optional<Name83> name = parse_label(label);
    if (!name) return DosError::access_denied;
    DirImage root;
    RETURN_IF_ERROR(load_dir(0, root));
    std::optional<size_t> slot = find_label(root);
    if (!slot) {
        size_t free_slot = 0;
        RETURN_IF_ERROR(take_slot(root, free_slot));
        slot = free_slot;
    }
    // The whole entry is replaced, including its time. No FAT flush is needed: the label lives in
    // the root, which cannot grow, so take_slot either finds a free slot or fails.
    root.entries[*slot] = new_entry(*name, attr::volume, now);
    RETURN_IF_ERROR(store_slot(root, *slot));
    return write_boot_label(*name);
}

DosError FatVolume::delete_label() {
    UnflushedGuard guard(*this);
    RETURN_IF_ERROR(writable());
    DirImage root;
    RETURN_IF_ERROR(load_dir(0, root));
    const std::optional<size_t> slot = find_label(root);
    if (!slot) return DosError::file_not_found;
    RETURN_IF_ERROR(erase(root, *slot));
    // The boot sector's field is not left empty but gets the customary text for a volume without a
    // label, padded with spaces to 11 characters.
    return write_boot_label(Name83{'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '});
}

DosError FatVolume::free_space(FreeSpace& out) {
    RETURN_IF_ERROR(sync());
    out.sectors_per_cluster = layout_->sectors_per_cluster;
    // Counts by going through the whole FAT in memory, so it reflects the table as last mounted or
    // changed and reads nothing from the medium.
    out.free_clusters = fat_->count_free();
    out.bytes_per_sector = 512;
    out.total_clusters = layout_->cluster_count;
    return DosError::none;
}

}  // namespace pcsim::storage
