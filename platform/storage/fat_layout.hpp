// On-disk records of a FAT12/FAT16 volume and of a PC hard disk's partition table. All fields are
// little-endian, as the host is; the records are copied to and from sector buffers with memcpy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/storage/dos_attributes.hpp"

namespace pcsim::storage {

static_assert(std::endian::native == std::endian::little, "on-disk records are read in host order");

// BIOS parameter block, as found at offset 0Bh of a boot sector (DOS 3.31 and later).
struct [[gnu::packed]] Bpb {
    uint16_t bytes_per_sector;
    uint8_t sectors_per_cluster;
    uint16_t reserved_sectors;
    uint8_t fat_count;
    uint16_t root_entries;
    uint16_t total_sectors16;  // 0 when the count needs total_sectors32
    uint8_t media;
    uint16_t sectors_per_fat;
    uint16_t sectors_per_track;
    uint16_t heads;
    uint32_t hidden_sectors;  // sectors before the volume (the partition's start)
    uint32_t total_sectors32;
};
static_assert(sizeof(Bpb) == 25);
static_assert(offsetof(Bpb, sectors_per_cluster) == 2);
static_assert(offsetof(Bpb, reserved_sectors) == 3);
static_assert(offsetof(Bpb, fat_count) == 5);
static_assert(offsetof(Bpb, root_entries) == 6);
static_assert(offsetof(Bpb, total_sectors16) == 8);
static_assert(offsetof(Bpb, media) == 10);
static_assert(offsetof(Bpb, sectors_per_fat) == 11);
static_assert(offsetof(Bpb, sectors_per_track) == 13);
static_assert(offsetof(Bpb, heads) == 15);
static_assert(offsetof(Bpb, hidden_sectors) == 17);
static_assert(offsetof(Bpb, total_sectors32) == 21);

constexpr uint8_t kExtendedBootSignature = 0x29;
constexpr uint16_t kBootSignature = 0xAA55;

struct [[gnu::packed]] BootSector {
    uint8_t jump[3];
    char oem_name[8];
    Bpb bpb;
    uint8_t drive_number;
    uint8_t reserved;
    uint8_t extended_signature;  // 29h when the next three fields are valid
    uint32_t volume_serial;
    char volume_label[11];
    char fs_type[8];
    uint8_t boot_code[448];
    uint16_t signature;  // 55h AAh
};
static_assert(sizeof(BootSector) == 512);
static_assert(offsetof(BootSector, oem_name) == 0x03);
static_assert(offsetof(BootSector, bpb) == 0x0B);
static_assert(offsetof(BootSector, drive_number) == 0x24);
static_assert(offsetof(BootSector, extended_signature) == 0x26);
static_assert(offsetof(BootSector, volume_serial) == 0x27);
static_assert(offsetof(BootSector, volume_label) == 0x2B);
static_assert(offsetof(BootSector, fs_type) == 0x36);
static_assert(offsetof(BootSector, boot_code) == 0x3E);
static_assert(offsetof(BootSector, signature) == 0x1FE);

struct [[gnu::packed]] DirEntry {
    char name[11];  // first byte E5h: deleted; 00h: this and all later slots unused; 05h: E5h
    uint8_t attr;
    uint8_t reserved[10];
    uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date;  // (year - 1980) << 9 | month << 5 | day
    uint16_t first_cluster;
    uint32_t size;
};
static_assert(sizeof(DirEntry) == 32);
static_assert(offsetof(DirEntry, attr) == 11);
static_assert(offsetof(DirEntry, time) == 22);
static_assert(offsetof(DirEntry, date) == 24);
static_assert(offsetof(DirEntry, first_cluster) == 26);
static_assert(offsetof(DirEntry, size) == 28);

constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kEscapedE5 = 0x05;
constexpr size_t kEntriesPerSector = 512 / sizeof(DirEntry);

// A long-file-name entry; only the fields needed to tie it to its short entry.
struct [[gnu::packed]] LongNameEntry {
    uint8_t sequence;  // bit 6: last (first stored) entry of the name
    char chars1[10];
    uint8_t attr;  // attr::long_name
    uint8_t type;
    uint8_t checksum;  // of the short name it belongs to
    char chars2[12];
    uint16_t first_cluster;  // 0
    char chars3[4];
};
static_assert(sizeof(LongNameEntry) == 32);
static_assert(offsetof(LongNameEntry, attr) == 11);
static_assert(offsetof(LongNameEntry, checksum) == 13);

struct [[gnu::packed]] PartitionEntry {
    uint8_t boot_flag;  // 80h: active
    uint8_t start_chs[3];
    uint8_t type;
    uint8_t end_chs[3];
    uint32_t start_lba;
    uint32_t sector_count;
};
static_assert(sizeof(PartitionEntry) == 16);
static_assert(offsetof(PartitionEntry, type) == 4);
static_assert(offsetof(PartitionEntry, start_lba) == 8);
static_assert(offsetof(PartitionEntry, sector_count) == 12);

struct [[gnu::packed]] MasterBootRecord {
    uint8_t boot_code[446];
    PartitionEntry partitions[4];
    uint16_t signature;  // 55h AAh
};
static_assert(sizeof(MasterBootRecord) == 512);
static_assert(offsetof(MasterBootRecord, partitions) == 0x1BE);
static_assert(offsetof(MasterBootRecord, signature) == 0x1FE);

// Partition types of DOS FAT partitions.
namespace partition_type {
constexpr uint8_t fat12 = 0x01;
constexpr uint8_t fat16_small = 0x04;  // fewer than 65536 sectors
constexpr uint8_t fat16 = 0x06;
}  // namespace partition_type

// The checksum that ties long-name entries to their short name.
constexpr uint8_t long_name_checksum(const char* name11) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(name11[i]));
    }
    return sum;
}

}  // namespace pcsim::storage
