/*
 * Turns the parameter block of a boot sector into a FatLayout, or into nothing as soon as a field
 * is unusable. Regions follow one another from the boot sector, so each start is the sum of the
 * sizes before it.
 */
#include "platform/storage/fat_bpb.hpp"

#include <bit>

namespace pcsim::storage {

std::optional<FatLayout> layout_from_boot_sector(const BootSector& boot, uint32_t volume_start) {
    const Bpb& bpb = boot.bpb;
    if (bpb.bytes_per_sector != 512) return std::nullopt;
    if (bpb.sectors_per_cluster == 0 || !std::has_single_bit(bpb.sectors_per_cluster)) return std::nullopt;
    if (bpb.reserved_sectors == 0 || bpb.fat_count == 0 || bpb.sectors_per_fat == 0) return std::nullopt;
    if (bpb.root_entries == 0) return std::nullopt;

    FatLayout l;
    l.volume_start = volume_start;
    l.sectors_per_cluster = bpb.sectors_per_cluster;
    l.reserved_sectors = bpb.reserved_sectors;
    l.fat_count = bpb.fat_count;
    l.sectors_per_fat = bpb.sectors_per_fat;
    l.root_entries = bpb.root_entries;
    l.total_sectors = bpb.total_sectors16 ? bpb.total_sectors16 : bpb.total_sectors32;
    l.media = bpb.media;
    l.root_dir_sector = l.reserved_sectors + uint32_t{l.fat_count} * l.sectors_per_fat;
    l.root_dir_sectors = (uint32_t{l.root_entries} * sizeof(DirEntry) + 511) / 512;
    l.first_data_sector = l.root_dir_sector + l.root_dir_sectors;
    // This also keeps the unsigned subtraction below from wrapping. A 1.44M diskette has 1 + 2 * 9
    // + 14 = 33 sectors before its data, which leaves 2880 - 33 = 2847 clusters.
    if (l.total_sectors <= l.first_data_sector) return std::nullopt;
    l.cluster_count = (l.total_sectors - l.first_data_sector) / l.sectors_per_cluster;
    if (l.cluster_count == 0 || l.cluster_count >= kFat16ClusterLimit) return std::nullopt;
    l.type = l.cluster_count < kFat12ClusterLimit ? FatType::fat12 : FatType::fat16;
    const uint64_t entries = uint64_t{l.cluster_count} + 2;
    // FAT12 entries take 12 bits, rounded up to whole bytes: 2849 entries need 4274 bytes, and 9
    // sectors hold 4608.
    const uint64_t fat_bytes_needed = l.type == FatType::fat12 ? (entries * 3 + 1) / 2 : entries * 2;
    if (uint64_t{l.sectors_per_fat} * 512 < fat_bytes_needed) return std::nullopt;
    return l;
}

}  // namespace pcsim::storage
