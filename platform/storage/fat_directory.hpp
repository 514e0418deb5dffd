// A FAT directory loaded into memory, and the operations on its slots that need no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/storage/fat_layout.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {

struct DirImage {
    uint32_t cluster = 0;           // first cluster; 0 for the root directory
    std::vector<uint32_t> sectors;  // the directory's sectors in order, relative to the volume
    std::vector<DirEntry> entries;  // kEntriesPerSector per sector

    uint32_t sector_of(size_t slot) const { return sectors[slot / kEntriesPerSector]; }
    uint16_t index_in_sector(size_t slot) const { return static_cast<uint16_t>(slot % kEntriesPerSector); }
};

// Slot states.
bool is_end_slot(const DirEntry& e);      // 00h: this and every later slot is unused
bool is_deleted_slot(const DirEntry& e);  // E5h
bool is_long_name(const DirEntry& e);
// A short entry in use: not free, not deleted, not a long-name part.
bool is_live(const DirEntry& e);
bool is_label(const DirEntry& e);  // a live volume-label entry

// The entry's 8.3 name with a leading 05h turned back into E5h; and the reverse for storing.
Name83 entry_name(const DirEntry& e);
void set_entry_name(DirEntry& e, const Name83& name);

// The slot of the live file or directory named `name` (labels are not names).
std::optional<size_t> find_named(const DirImage& dir, const Name83& name);
std::optional<size_t> find_label(const DirImage& dir);
// The first free or deleted slot.
std::optional<size_t> find_free_slot(const DirImage& dir);
// True when nothing but "." and ".." is live.
bool holds_only_dots(const DirImage& dir);

// The long-name slots that belong to the short entry at `slot`: the unbroken run just before it
// whose checksum matches its name.
std::vector<size_t> long_name_slots(const DirImage& dir, size_t slot);

}  // namespace pcsim::storage
