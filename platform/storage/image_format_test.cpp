/*
 * Creates images in temporary directories and checks them from several sides: raw bytes against
 * expected values, fsck.fat and mtools as outside judges, and for hard disks also the project's
 * own BlockDevice and FatVolume. Two parameterised suites cover the diskette sizes and a range of
 * hard disk sizes; the plain tests cover refused input and volumes without a label. ASSERT guards
 * the steps whose failure would make later reads meaningless or out of bounds.
 */
#include "platform/storage/image_format.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/storage/block_device.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using testing::extract_sectors;
using testing::read_file;
using testing::read_file_range;
using testing::run_tool;
using testing::TempDir;

// Copies the bytes out, so the vector's alignment does not matter. The image must reach to the end
// of that sector.
BootSector boot_sector_at(const std::vector<uint8_t>& image, uint32_t lba) {
    BootSector b;
    std::memcpy(&b, image.data() + size_t{lba} * 512, sizeof b);
    return b;
}

// Expected values are written out here and not taken from the formatter, so a wrong entry in its
// table shows up as a mismatch.
struct DisketteCase {
    DisketteSize size;
    const char* name;
    uint16_t cylinders, heads, sectors_per_track;
    uint32_t total;
    uint8_t media, sectors_per_cluster;
    uint16_t root_entries, sectors_per_fat;
};

// GoogleTest finds this by argument type and prints the short name in place of the raw bytes of
// the struct.
void PrintTo(const DisketteCase& c, std::ostream* os) {
    *os << c.name;
}

class DisketteImage : public ::testing::TestWithParam<DisketteCase> {};

// DOS's standard parameters for each diskette size; fsck.fat and mtools judge the result.
TEST_P(DisketteImage, HasDosStandardBpbAndPassesFsck) {
    const DisketteCase& c = GetParam();
    TempDir dir;
    const std::string image = dir.file("disk.img");
    const ImageResult r = create_diskette_image(image, c.size, "SETUPDISK");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.geometry.cylinders, c.cylinders);
    EXPECT_EQ(r.geometry.heads, c.heads);
    EXPECT_EQ(r.geometry.sectors_per_track, c.sectors_per_track);
    EXPECT_EQ(r.geometry.total_sectors, c.total);

    const std::vector<uint8_t> bytes = read_file(image);
    // Must hold before the boot sector is copied, since a shorter file would be read past its end.
    ASSERT_EQ(bytes.size(), size_t{c.total} * 512);
    const BootSector b = boot_sector_at(bytes, 0);
    EXPECT_EQ(b.signature, kBootSignature);
    EXPECT_EQ(b.bpb.bytes_per_sector, 512);
    EXPECT_EQ(b.bpb.total_sectors16, c.total);
    EXPECT_EQ(b.bpb.media, c.media);
    EXPECT_EQ(b.bpb.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(b.bpb.root_entries, c.root_entries);
    EXPECT_EQ(b.bpb.sectors_per_fat, c.sectors_per_fat);
    EXPECT_EQ(b.bpb.sectors_per_track, c.sectors_per_track);
    EXPECT_EQ(b.bpb.heads, c.heads);
    EXPECT_EQ(b.bpb.fat_count, 2);
    EXPECT_EQ(std::string(b.fs_type, 8), "FAT12   ");

    // The -n option makes fsck.fat check without changing the image, so the mtools calls below see
    // what the formatter wrote.
    const auto fsck = run_tool({"fsck.fat", "-n", image});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    const auto label = run_tool({"mlabel", "-i", image, "-s", "::"});
    EXPECT_EQ(label.exit_code, 0) << label.output;
    EXPECT_NE(label.output.find("SETUPDISK"), std::string::npos) << label.output;
    const auto dir_listing = run_tool({"mdir", "-i", image, "::"});
    EXPECT_EQ(dir_listing.exit_code, 0) << dir_listing.output;
}

// The last number in each row is the FAT size, which the formatter calculates: 2400 sectors with
// one per cluster leave 2371 clusters, whose 12-bit entries need 3560 bytes and so 7 sectors. The
// lambda makes test names such as d360K.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DisketteImage,
    ::testing::Values(DisketteCase{DisketteSize::k360, "360K", 40, 2, 9, 720, 0xFD, 2, 112, 2},
                      DisketteCase{DisketteSize::k720, "720K", 80, 2, 9, 1440, 0xF9, 2, 112, 3},
                      DisketteCase{DisketteSize::m1_2, "1200K", 80, 2, 15, 2400, 0xF9, 1, 224, 7},
                      DisketteCase{DisketteSize::m1_44, "1440K", 80, 2, 18, 2880, 0xF0, 1, 224, 9},
                      DisketteCase{DisketteSize::m2_88, "2880K", 80, 2, 36, 5760, 0xF0, 2, 240, 9}),
    [](const auto& info) { return std::string("d") + info.param.name; });

struct HardDiskCase {
    uint32_t megabytes;
    uint8_t partition_type;
    FatType fat_type;
};

void PrintTo(const HardDiskCase& c, std::ostream* os) {
    *os << c.megabytes << " MB";
}

class HardDiskImage : public ::testing::TestWithParam<HardDiskCase> {};

// Follows the disk from the outside in: geometry and file size, partition entry, the volume as
// outside tools see it, then the same volume through the project's own classes.
TEST_P(HardDiskImage, HasOnePrimaryDosPartitionThatPassesFsck) {
    const HardDiskCase& c = GetParam();
    TempDir dir;
    const std::string image = dir.file("hd.img");
    const ImageResult r = create_hard_disk_image(image, c.megabytes, "SYSTEM");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.geometry.heads, 16);
    EXPECT_EQ(r.geometry.sectors_per_track, 63);
    EXPECT_GE(uint64_t{r.geometry.total_sectors}, uint64_t{c.megabytes} * 2048);
    EXPECT_EQ(r.geometry.total_sectors, uint32_t{r.geometry.cylinders} * 16 * 63);

    ASSERT_EQ(std::filesystem::file_size(image), uint64_t{r.geometry.total_sectors} * 512);
    // Reads 64 sectors, just enough to include the volume's boot sector at LBA 63, so that a 200
    // MB image need not be held in memory.
    const std::vector<uint8_t> bytes = read_file_range(image, 0, (kHardDiskPartitionStart + 1) * 512);
    MasterBootRecord mbr;
    std::memcpy(&mbr, bytes.data(), sizeof mbr);
    EXPECT_EQ(mbr.signature, kBootSignature);
    const PartitionEntry& p = mbr.partitions[0];
    EXPECT_EQ(p.boot_flag, 0x80);
    EXPECT_EQ(p.type, c.partition_type);
    EXPECT_EQ(p.start_lba, kHardDiskPartitionStart);
    EXPECT_EQ(p.sector_count, r.geometry.total_sectors - kHardDiskPartitionStart);
    EXPECT_EQ(p.start_chs[0], 1);  // head 1
    EXPECT_EQ(p.start_chs[1], 1);  // sector 1, cylinder 0
    EXPECT_EQ(p.end_chs[0], 15);
    EXPECT_EQ(p.end_chs[1] & 0x3F, 63);
    // Puts the 10-bit cylinder together again: for 200 MB the bytes 0x96 and 0x7F give 0x96 | 0x40
    // << 2 = 406, the last of 407 cylinders.
    EXPECT_EQ(p.end_chs[2] | (p.end_chs[1] & 0xC0) << 2, r.geometry.cylinders - 1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(mbr.partitions[i].type, 0);
    EXPECT_EQ(boot_sector_at(bytes, kHardDiskPartitionStart).bpb.hidden_sectors, kHardDiskPartitionStart);

    // fsck.fat expects the file system at the start of its file, so the partition is copied out.
    // mtools can take a byte offset after @@ instead, here 63 * 512 = 32256.
    const std::string partition = dir.file("part.img");
    extract_sectors(image, p.start_lba, p.sector_count, partition);
    const auto fsck = run_tool({"fsck.fat", "-n", partition});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    const std::string mtools_image = image + "@@" + std::to_string(kHardDiskPartitionStart * 512);
    const auto label = run_tool({"mlabel", "-i", mtools_image, "-s", "::"});
    EXPECT_NE(label.output.find("SYSTEM"), std::string::npos) << label.output;

    // The medium is the whole disk and not the extracted partition, so the layout must be found by
    // way of the partition table.
    MediaState media{};
    ASSERT_TRUE(insert_medium(media, image, r.geometry));
    BlockDevice dev(media, "");
    FatVolume volume(dev);
    const std::optional<FatLayout> layout = volume.layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->type, c.fat_type);
    EXPECT_EQ(layout->volume_start, kHardDiskPartitionStart);
    std::string got;
    ASSERT_EQ(volume.get_label(got), DosError::none);
    EXPECT_EQ(got, "SYSTEM");
}

// The sizes lie on both sides of each switch: 10 MB still fits FAT12 with 8-sector clusters, 20 MB
// needs FAT16 but stays under 65536 sectors, and 40 MB goes past that. At 200 MB the FAT16 cluster
// grows from 4 to 8 sectors.
INSTANTIATE_TEST_SUITE_P(Sizes, HardDiskImage,
                         ::testing::Values(HardDiskCase{2, partition_type::fat12, FatType::fat12},
                                           HardDiskCase{10, partition_type::fat12, FatType::fat12},
                                           HardDiskCase{20, partition_type::fat16_small, FatType::fat16},
                                           HardDiskCase{40, partition_type::fat16, FatType::fat16},
                                           HardDiskCase{200, partition_type::fat16, FatType::fat16}),
                         [](const auto& info) { return "mb" + std::to_string(info.param.megabytes); });

// The cases are a character that labels may not contain, 12 characters where 11 fit, one size
// below and one above the allowed range, and a directory that does not exist, where opening the
// file fails.
TEST(ImageFormat, RefusesBadLabelsAndSizes) {
    TempDir dir;
    EXPECT_FALSE(create_diskette_image(dir.file("a.img"), DisketteSize::m1_44, "BAD*LABEL").ok);
    EXPECT_FALSE(create_diskette_image(dir.file("a.img"), DisketteSize::m1_44, "TWELVE CHARS").ok);
    EXPECT_FALSE(create_hard_disk_image(dir.file("h.img"), 0, "").ok);
    EXPECT_FALSE(create_hard_disk_image(dir.file("h.img"), kMaxHardDiskMegabytes + 1, "").ok);
    EXPECT_FALSE(create_diskette_image(dir.path() + "/no/such/dir/a.img", DisketteSize::m1_44, "").ok);
}

TEST(ImageFormat, NoLabelMeansNoLabelEntry) {
    TempDir dir;
    const std::string image = dir.file("a.img");
    ASSERT_TRUE(create_diskette_image(image, DisketteSize::m1_44, "").ok);
    const std::vector<uint8_t> bytes = read_file(image);
    EXPECT_EQ(std::string(boot_sector_at(bytes, 0).volume_label, 11), "NO NAME    ");
    // The root directory follows the boot sector and two FATs of 9 sectors, at byte 9728. The boot
    // sector still carries the filler text, so only this byte shows that no label entry was
    // written.
    const size_t root = (1 + 2 * 9) * 512;
    EXPECT_EQ(bytes[root], 0);  // empty root directory
    const auto fsck = run_tool({"fsck.fat", "-n", image});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
}

}  // namespace
}  // namespace pcsim::storage
