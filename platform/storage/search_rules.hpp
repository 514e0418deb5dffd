// Which directory entries a DOS search returns, shared by every drive backend.
#pragma once

#include <cstdint>

#include "platform/storage/fat_layout.hpp"

namespace pcsim::storage {

// An entry is found when its hidden, system, directory and volume bits all lie within the search
// attribute; exactly 08h finds volume labels only.
constexpr bool search_accepts(uint8_t entry_attr, uint8_t search_attr) {
    if (search_attr == attr::volume) return (entry_attr & attr::volume) != 0;
    constexpr uint8_t selective = attr::hidden | attr::system | attr::directory | attr::volume;
    return (entry_attr & selective & ~search_attr) == 0;
}

// Attribute bits a program may set on a file with create or set-attributes.
constexpr uint8_t kSettableAttributes = attr::read_only | attr::hidden | attr::system | attr::archive;

}  // namespace pcsim::storage
