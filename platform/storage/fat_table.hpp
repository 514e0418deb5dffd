// The file allocation table of a mounted volume, held in memory. Changes are collected as dirty
// sectors and written to every FAT copy by the volume.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/storage/fat_bpb.hpp"

namespace pcsim::storage {

// What walking a cluster chain found.
enum class ChainStatus : uint8_t { ok, loop, out_of_range };

class FatTable {
  public:
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFF;  // returned by next() at the end

    // `bytes` is the first FAT copy as read from the medium.
    FatTable(const FatLayout& layout, std::vector<uint8_t> bytes);

    // Raw entry value.
    uint32_t get(uint32_t cluster) const;
    void set(uint32_t cluster, uint32_t value);
    void set_end_of_chain(uint32_t cluster) { set(cluster, end_marker()); }
    void set_free(uint32_t cluster) { set(cluster, 0); }

    bool is_free(uint32_t cluster) const { return get(cluster) == 0; }
    bool is_end(uint32_t value) const { return value >= (fat16() ? 0xFFF8u : 0xFF8u); }
    bool is_bad(uint32_t value) const { return value == (fat16() ? 0xFFF7u : 0xFF7u); }
    bool in_range(uint32_t cluster) const { return cluster >= 2 && cluster <= max_cluster_; }

    // The whole chain starting at `first` (which must be in range). A chain that comes back on
    // itself or leads to a free, bad or nonexistent cluster is reported, not followed.
    ChainStatus chain(uint32_t first, std::vector<uint32_t>& out) const;

    // The lowest free cluster, or 0 when the volume is full. The search starts at a hint below
    // which every cluster is known to be in use, so filling a volume costs one pass over its FAT.
    uint32_t find_free();
    uint32_t count_free() const;

    // True when every entry is free, an end marker, bad, or a cluster that exists.
    bool entries_valid() const;

    // Moves on with every entry change, so a walked chain can be reused while it stays put.
    uint64_t revision() const { return revision_; }

    bool has_dirty() const { return dirty_count_ != 0; }
    // Sectors of the FAT changed since the last take_dirty(), in ascending order.
    std::vector<uint32_t> take_dirty();
    std::span<const uint8_t> sector(uint32_t index) const {
        return std::span<const uint8_t>(bytes_).subspan(size_t{index} * 512, 512);
    }

  private:
    bool fat16() const { return type_ == FatType::fat16; }
    uint32_t end_marker() const { return fat16() ? 0xFFFF : 0xFFF; }
    void mark_dirty(size_t byte_offset) {
        if (!dirty_[byte_offset / 512]) ++dirty_count_;
        dirty_[byte_offset / 512] = true;
        ++revision_;
    }

    FatType type_;
    uint32_t max_cluster_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> dirty_;
    size_t dirty_count_ = 0;  // how many entries of dirty_ are set
    uint64_t revision_ = 0;
    uint32_t free_hint_ = 2;  // no cluster below this one is free
};

}  // namespace pcsim::storage
