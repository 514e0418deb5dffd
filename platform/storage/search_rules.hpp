// Which directory entries a DOS search returns, shared by every drive backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/storage/drive_fs.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/file_ref.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {

// An entry is found when its hidden, system, directory and volume bits all lie within the search
// attribute; exactly 08h finds volume labels only.
constexpr bool search_accepts(uint8_t entry_attr, uint8_t search_attr) {
    if (search_attr == attr::volume) return (entry_attr & attr::volume) != 0;
    constexpr uint8_t selective = attr::hidden | attr::system | attr::directory | attr::volume;
    return (entry_attr & selective & ~search_attr) == 0;
}

// Starts a search at the first entry of `directory` (the backend's own key for it).
inline void begin_search(FindState& state, const Name83& pattern, uint8_t search_attr, uint32_t directory) {
    std::memcpy(state.pattern, pattern.data(), 11);
    state.search_attr = search_attr;
    state.next_index = 0;
    state.directory = directory;
    state.check = 0;
}

inline Name83 search_pattern(const FindState& state) {
    Name83 pattern;
    std::memcpy(pattern.data(), state.pattern, 11);
    return pattern;
}

// The search returned the entry at `index` and goes on after it.
inline void search_found(FindState& state, size_t index) {
    state.next_index = index + 1 < kFindDone ? static_cast<uint16_t>(index + 1) : kFindDone;
}

// What a search returns for an entry: directories and labels show no size.
inline FindEntry found_entry(const Name83& name, uint8_t attributes, uint16_t time, uint16_t date,
                             uint32_t size) {
    FindEntry out;
    out.name83 = name;
    out.name = format83(name);
    out.attr = attributes;
    out.time = time;
    out.date = date;
    out.size = (attributes & (attr::directory | attr::volume)) ? 0 : size;
    return out;
}

// Attribute bits a program may set on a file with create or set-attributes.
constexpr uint8_t kSettableAttributes = attr::read_only | attr::hidden | attr::system | attr::archive;

}  // namespace pcsim::storage
