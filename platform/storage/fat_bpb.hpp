// The layout of a FAT volume as its BIOS parameter block describes it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/storage/fat_layout.hpp"

namespace pcsim::storage {

enum class FatType : uint8_t { fat12, fat16 };

// Fewer clusters than this make a FAT12 volume; the limit is DOS's.
constexpr uint32_t kFat12ClusterLimit = 4085;
constexpr uint32_t kFat16ClusterLimit = 65525;

struct FatLayout {
    uint32_t volume_start = 0;  // LBA of the boot sector on the medium
    uint8_t sectors_per_cluster = 0;
    uint16_t reserved_sectors = 0;
    uint8_t fat_count = 0;
    uint16_t sectors_per_fat = 0;
    uint16_t root_entries = 0;
    uint32_t total_sectors = 0;
    uint8_t media = 0;
    FatType type = FatType::fat12;
    // Sectors below are relative to volume_start.
    uint32_t root_dir_sector = 0;
    uint32_t root_dir_sectors = 0;
    uint32_t first_data_sector = 0;
    uint32_t cluster_count = 0;  // clusters 2 .. cluster_count + 1 exist

    uint32_t max_cluster() const { return cluster_count + 1; }
    uint32_t cluster_bytes() const { return uint32_t{sectors_per_cluster} * 512; }
    // First sector of a data cluster, relative to volume_start.
    uint32_t cluster_sector(uint32_t cluster) const {
        return first_data_sector + (cluster - 2) * sectors_per_cluster;
    }
};

// The layout described by `boot`, or nothing when its BPB is not a FAT12/FAT16 one with
// 512-byte sectors.
std::optional<FatLayout> layout_from_boot_sector(const BootSector& boot, uint32_t volume_start);

}  // namespace pcsim::storage
