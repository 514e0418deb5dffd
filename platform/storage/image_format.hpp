// Blank disk images with an empty FAT file system: our own formatter.
//
// Diskettes carry the file system from sector 0 with DOS's standard parameters for their size.
// Hard disks are laid out as a PC hard disk is: a master boot record at sector 0 whose partition
// table holds one primary DOS partition starting at the second track (cylinder 0, head 1, LBA 63)
// and running to the end of the disk; the FAT volume fills that partition. Hard disks have 16
// heads and 63 sectors per track, whole cylinders, at most 1024 cylinders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/storage/dos_stamp.hpp"
#include "platform/storage/media_state.hpp"

namespace pcsim::storage {

enum class DisketteSize : uint8_t { k360, k720, m1_2, m1_44, m2_88 };

constexpr uint32_t kMaxHardDiskMegabytes = 504;  // 1024 cylinders of 16 heads and 63 sectors
constexpr uint32_t kHardDiskPartitionStart = 63;

DiskGeometry diskette_geometry(DisketteSize size);
// The smallest whole-cylinder disk of at least `megabytes` MiB.
DiskGeometry hard_disk_geometry(uint32_t megabytes);

struct ImageResult {
    bool ok = false;
    std::string error;  // why not, when !ok
    DiskGeometry geometry;
};

// Writes a new image file at `path` (replacing any file there). An empty label makes a volume
// without a label. `stamp` dates the label's directory entry.
ImageResult create_diskette_image(const std::string& path, DisketteSize size, std::string_view label,
                                  DosStamp stamp = {});
// A hard disk of `megabytes` (1 to kMaxHardDiskMegabytes): FAT12 when the partition has fewer
// than 4085 clusters of up to 8 sectors, otherwise FAT16.
ImageResult create_hard_disk_image(const std::string& path, uint32_t megabytes, std::string_view label,
                                   DosStamp stamp = {});

}  // namespace pcsim::storage
