/*
 * Reads and changes a file allocation table held as raw bytes, with entries packed to 12 bits or
 * stored as plain 16-bit words. get and set turn a cluster number into a byte position, and the
 * walks and scans are built on get. set also marks the touched sectors, which take_dirty hands
 * over for writing, and lowers the hint from which find_free starts.
 */
#include "platform/storage/fat_table.hpp"

#include <algorithm>

namespace pcsim::storage {

FatTable::FatTable(const FatLayout& layout, std::vector<uint8_t> bytes)
    : type_(layout.type),
      max_cluster_(layout.max_cluster()),
      bytes_(std::move(bytes)),
      dirty_(bytes_.size() / 512, false) {}

uint32_t FatTable::get(uint32_t cluster) const {
    if (fat16()) {
        const size_t at = size_t{cluster} * 2;
        return uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8;
    }
    // Two FAT12 entries share three bytes: cluster 2 lies in bytes 3 and 4, cluster 3 in bytes 4
    // and 5. An even cluster takes the low 12 bits of the pair, an odd one the high 12.
    const size_t at = size_t{cluster} * 3 / 2;
    const uint32_t pair = uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8;
    return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

void FatTable::set(uint32_t cluster, uint32_t value) {
    if (value == 0 && cluster < free_hint_) free_hint_ = cluster;
    if (fat16()) {
        const size_t at = size_t{cluster} * 2;
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
        mark_dirty(at);
        mark_dirty(at + 1);
        return;
    }
    const size_t at = size_t{cluster} * 3 / 2;
    value &= 0xFFF;
    if (cluster & 1) {
        bytes_[at] = static_cast<uint8_t>((bytes_[at] & 0x0F) | (value << 4));
        bytes_[at + 1] = static_cast<uint8_t>(value >> 4);
    } else {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>((bytes_[at + 1] & 0xF0) | (value >> 8));
    }
    // An entry can straddle two sectors: cluster 341 lies in bytes 511 and 512, so sectors 0 and 1
    // both become dirty.
    mark_dirty(at);
    mark_dirty(at + 1);
}

ChainStatus FatTable::chain(uint32_t first, std::vector<uint32_t>& out) const {
    out.clear();
    uint32_t cluster = first;
    while (true) {
        if (!in_range(cluster)) return ChainStatus::out_of_range;
        // A chain longer than the volume has clusters must visit one twice.
        if (out.size() >= max_cluster_ - 1) return ChainStatus::loop;
        out.push_back(cluster);
        const uint32_t next = get(cluster);
        if (is_end(next)) return ChainStatus::ok;
        if (next == 0 || is_bad(next) || !in_range(next)) return ChainStatus::out_of_range;
        cluster = next;
    }
}

uint32_t FatTable::find_free() {
    for (uint32_t c = std::max<uint32_t>(free_hint_, 2); c <= max_cluster_; ++c) {
        if (get(c) == 0) {
            free_hint_ = c;
            return c;
        }
    }
    // Past the last cluster, so later calls give up at once until set frees a cluster and lowers
    // the hint.
    free_hint_ = max_cluster_ + 1;
    return 0;
}

uint32_t FatTable::count_free() const {
    uint32_t n = 0;
    for (uint32_t c = 2; c <= max_cluster_; ++c) n += get(c) == 0;
    return n;
}

bool FatTable::entries_valid() const {
    for (uint32_t c = 2; c <= max_cluster_; ++c) {
        const uint32_t v = get(c);
        if (v != 0 && !is_end(v) && !is_bad(v) && !in_range(v)) return false;
    }
    return true;
}

// The marks are cleared as they are handed over, so a caller whose write fails cannot ask for them
// again.
std::vector<uint32_t> FatTable::take_dirty() {
    std::vector<uint32_t> out;
    if (dirty_count_ == 0) return out;
    dirty_count_ = 0;
    for (size_t i = 0; i < dirty_.size(); ++i) {
        if (dirty_[i]) out.push_back(static_cast<uint32_t>(i));
        dirty_[i] = false;
    }
    return out;
}

}  // namespace pcsim::storage
