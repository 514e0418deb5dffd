/*
 * Classifies directory slots and searches a loaded DirImage without any I/O. The searches build on
 * the slot predicates and give up at the first end slot, while deleted slots and long-name parts
 * are passed over. Results are slot indexes, which DirImage maps back to a sector and an index for
 * writing.
 */
#include "platform/storage/fat_directory.hpp"

#include <cstring>

namespace pcsim::storage {

bool is_end_slot(const DirEntry& e) {
    return static_cast<uint8_t>(e.name[0]) == 0x00;
}
bool is_deleted_slot(const DirEntry& e) {
    return static_cast<uint8_t>(e.name[0]) == kDeletedMark;
}
bool is_long_name(const DirEntry& e) {
    return (e.attr & 0x3F) == attr::long_name;
}
bool is_live(const DirEntry& e) {
    return !is_end_slot(e) && !is_deleted_slot(e) && !is_long_name(e);
}
bool is_label(const DirEntry& e) {
    // Long-name parts carry the volume bit too, so is_live has to rule them out first.
    return is_live(e) && (e.attr & attr::volume) != 0;
}

Name83 entry_name(const DirEntry& e) {
    Name83 n;
    std::memcpy(n.data(), e.name, 11);
    // A real leading E5h is stored as 05h, since E5h on disk marks a deleted slot.
    if (static_cast<uint8_t>(n[0]) == kEscapedE5) n[0] = static_cast<char>(kDeletedMark);
    return n;
}

void set_entry_name(DirEntry& e, const Name83& name) {
    std::memcpy(e.name, name.data(), 11);
    if (static_cast<uint8_t>(e.name[0]) == kDeletedMark) e.name[0] = static_cast<char>(kEscapedE5);
}

std::optional<size_t> find_named(const DirImage& dir, const Name83& name) {
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        const DirEntry& e = dir.entries[i];
        if (is_end_slot(e)) break;
        if (!is_live(e) || (e.attr & attr::volume)) continue;
        if (entry_name(e) == name) return i;
    }
    return std::nullopt;
}

std::optional<size_t> find_label(const DirImage& dir) {
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        const DirEntry& e = dir.entries[i];
        if (is_end_slot(e)) break;
        if (is_label(e)) return i;
    }
    return std::nullopt;
}

// Taking the end slot moves the end along, so the slot after it must still begin with 00h.
std::optional<size_t> find_free_slot(const DirImage& dir) {
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        if (is_end_slot(dir.entries[i]) || is_deleted_slot(dir.entries[i])) return i;
    }
    return std::nullopt;
}

bool holds_only_dots(const DirImage& dir) {
    for (const DirEntry& e : dir.entries) {
        if (is_end_slot(e)) break;
        if (!is_live(e)) continue;
        const Name83 n = entry_name(e);
        if (n != dot_name() && n != dotdot_name()) return false;
    }
    return true;
}

std::vector<size_t> long_name_slots(const DirImage& dir, size_t slot) {
    std::vector<size_t> out;
    const uint8_t sum = long_name_checksum(dir.entries[slot].name);
    // Parts lie before their short entry, so the walk goes backwards and the nearest slot comes
    // first: parts in slots 3 and 4 of entry 5 give {4, 3}. Slot 0 gives an empty list.
    for (size_t i = slot; i-- > 0;) {
        const DirEntry& e = dir.entries[i];
        if (!is_long_name(e) || is_deleted_slot(e) || is_end_slot(e)) break;
        LongNameEntry lfn;
        std::memcpy(&lfn, &e, sizeof lfn);
        if (lfn.checksum != sum) break;
        out.push_back(i);
        if (lfn.sequence & 0x40) break;  // the first part of the name: the run is complete
    }
    return out;
}

}  // namespace pcsim::storage
