// Helpers for tests that drive a DriveFs: paths from text, whole-file reads and writes, listings,
// and a FAT image mounted the way DOS mounts it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/block_device.hpp"
#include "platform/storage/drive_fs.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/image_format.hpp"

namespace pcsim::storage::testing {

inline constexpr DosStamp kStamp{static_cast<uint16_t>(10 << 11 | 30 << 5 | 4),
                                 static_cast<uint16_t>(13 << 9 | 6 << 5 | 15)};
inline constexpr DosStamp kLaterStamp{static_cast<uint16_t>(18 << 11 | 5 << 5),
                                      static_cast<uint16_t>(14 << 9 | 2 << 5 | 1)};

// The components of a path below the root, e.g. "DIR\\FILE.TXT"; the test fails on a bad path.
std::vector<Name83> path_of(std::string_view text);
// The same with a final pattern component, split into directory and pattern.
struct SearchSpec {
    std::vector<Name83> directory;
    Name83 pattern;
};
SearchSpec search_of(std::string_view text);

DosError write_whole(DriveFs& fs, std::string_view path, const std::vector<uint8_t>& bytes,
                     DosStamp now = kStamp);
std::vector<uint8_t> read_whole(DriveFs& fs, std::string_view path);
// Names ("NAME.EXT") found by find-first/next, in order.
std::vector<std::string> list_names(DriveFs& fs, std::string_view pattern, uint8_t search_attr = 0x16);
std::vector<FindEntry> list_entries(DriveFs& fs, std::string_view pattern, uint8_t search_attr = 0x16);

// A FAT image in a drive: media state, block device and volume.
struct FatDrive {
    MediaState media{};
    std::unique_ptr<BlockDevice> device;
    std::unique_ptr<FatVolume> volume;
    std::string image;
    uint32_t partition_start = 0;

    // Puts `path` into the drive (geometry from the size of the file when not given).
    void insert(const std::string& path, uint32_t volume_start = 0);
    // A second, independent view of the same drive, as another process has.
    std::unique_ptr<FatVolume> another_volume(std::unique_ptr<BlockDevice>& device_out);
    // mtools' name for the image ("img" or "img@@offset").
    std::string mtools_image() const;
};

// Runs fsck.fat -n on the volume of `drive` (extracting a partition first) and expects it clean.
void expect_fsck_clean(const FatDrive& drive, const std::string& scratch_dir);
// The bytes of ::`dos_path` as mcopy reads them.
std::vector<uint8_t> mcopy_out(const FatDrive& drive, const std::string& dos_path,
                               const std::string& scratch_dir);

}  // namespace pcsim::storage::testing
