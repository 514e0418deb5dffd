// The FAT cache against a medium that others write and swap: foreign writes and media changes drop
// it, the volume's own writes do not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

class FatCache : public ::testing::Test {
  protected:
    void SetUp() override {
        image_ = dir_.file("a.img");
        ASSERT_TRUE(create_diskette_image(image_, DisketteSize::m1_44, "CACHE").ok);
        drive_.insert(image_);
    }
    FatVolume& fs() { return *drive_.volume; }

    // Makes the chain of `ref`'s file loop, writing the image file behind the engine's back.
    void make_chain_loop_on_disk(const FileRef& ref) {
        std::vector<uint8_t> bytes = read_file(image_);
        // 1.44M: FAT12, FATs at sectors 1 and 10. The file's second cluster points back to its first.
        const uint32_t c = ref.first_cluster + 1;
        for (size_t fat : {size_t{512}, size_t{10 * 512}}) {
            uint8_t* at = bytes.data() + fat + c * 3 / 2;
            const uint16_t v = static_cast<uint16_t>(ref.first_cluster);
            if (c & 1) {
                at[0] = static_cast<uint8_t>((at[0] & 0x0F) | (v << 4));
                at[1] = static_cast<uint8_t>(v >> 4);
            } else {
                at[0] = static_cast<uint8_t>(v);
                at[1] = static_cast<uint8_t>((at[1] & 0xF0) | (v >> 8));
            }
        }
        write_file(image_, bytes);
    }

    TempDir dir_;
    std::string image_;
    FatDrive drive_;
};

TEST_F(FatCache, TwoViewsOfOneDriveSeeEachOthersChanges) {
    std::unique_ptr<BlockDevice> other_device;
    std::unique_ptr<FatVolume> other = drive_.another_volume(other_device);
    FreeSpace space;
    ASSERT_EQ(other->free_space(space), DosError::none);  // the other view has its FAT cached now

    ASSERT_EQ(write_whole(fs(), "FIRST.BIN", pattern_bytes(20000, 1)), DosError::none);
    EXPECT_EQ(list_names(*other, "*.*"), (std::vector<std::string>{"FIRST.BIN"}));
    // Allocating from a stale FAT would hand out FIRST.BIN's clusters again.
    ASSERT_EQ(write_whole(*other, "SECOND.BIN", pattern_bytes(30000, 2)), DosError::none);
    EXPECT_EQ(read_whole(fs(), "FIRST.BIN"), pattern_bytes(20000, 1));
    EXPECT_EQ(read_whole(fs(), "SECOND.BIN"), pattern_bytes(30000, 2));
    ASSERT_EQ(fs().free_space(space), DosError::none);
    EXPECT_EQ(space.free_clusters, 2847u - 40 - 59);
    expect_fsck_clean(drive_, dir_.path());
}

TEST_F(FatCache, OwnWritesKeepTheCacheAndForeignWritesDropIt) {
    ASSERT_EQ(write_whole(fs(), "DATA.BIN", pattern_bytes(3000, 1)), DosError::none);
    FileRef ref{};
    ASSERT_EQ(fs().open(path_of("DATA.BIN"), ref), DosError::none);
    make_chain_loop_on_disk(ref);  // behind the engine's back: no generation change

    EXPECT_EQ(read_whole(fs(), "DATA.BIN"), pattern_bytes(3000, 1));  // served from the cached FAT
    EXPECT_FALSE(fs().corrupt());

    bump_media_generation(drive_.media);  // now it counts as someone else's write
    std::vector<uint8_t> buf(3000);
    uint32_t done = 0;
    EXPECT_EQ(fs().read(ref, 0, buf, done), DosError::general_failure);
    EXPECT_TRUE(fs().corrupt());
}

TEST_F(FatCache, MediaChangeShowsTheNewMedium) {
    ASSERT_EQ(write_whole(fs(), "ON_A.TXT", pattern_bytes(10, 1)), DosError::none);
    const std::string other = dir_.file("b.img");
    ASSERT_TRUE(create_diskette_image(other, DisketteSize::k720, "OTHER").ok);
    {
        MediaState m{};
        ASSERT_TRUE(insert_medium(m, other, diskette_geometry(DisketteSize::k720)));
        BlockDevice d(m, "");
        FatVolume v(d);
        ASSERT_EQ(write_whole(v, "ON_B.TXT", pattern_bytes(10, 2)), DosError::none);
    }
    ASSERT_TRUE(insert_medium(drive_.media, other, diskette_geometry(DisketteSize::k720)));
    EXPECT_EQ(list_names(fs(), "*.*"), (std::vector<std::string>{"ON_B.TXT"}));
    std::string label;
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "OTHER");

    // The same path with another image behind it: only the changed line tells.
    const std::string third = dir_.file("c.img");
    ASSERT_TRUE(create_diskette_image(third, DisketteSize::k720, "THIRD").ok);
    std::filesystem::copy_file(third, other, std::filesystem::copy_options::overwrite_existing);
    drive_.media.changed = 1;
    EXPECT_EQ(list_names(fs(), "*.*"), std::vector<std::string>{});
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "THIRD");
}

TEST_F(FatCache, NoMediumIsNotReadyAndWriteProtectRefusesWrites) {
    eject_medium(drive_.media);
    FileRef ref{};
    EXPECT_EQ(fs().open(path_of("X"), ref), DosError::not_ready);
    EXPECT_EQ(fs().create(path_of("X"), 0, kStamp, ref), DosError::not_ready);

    ASSERT_TRUE(insert_medium(drive_.media, image_, diskette_geometry(DisketteSize::m1_44), true));
    const std::vector<uint8_t> before = read_file(image_);
    EXPECT_EQ(fs().create(path_of("X"), 0, kStamp, ref), DosError::write_protect);
    EXPECT_EQ(fs().make_dir(path_of("D"), kStamp), DosError::write_protect);
    EXPECT_EQ(fs().set_label("NEW", kStamp), DosError::write_protect);
    EXPECT_EQ(list_names(fs(), "*.*"), std::vector<std::string>{});
    EXPECT_EQ(read_file(image_), before);

    drive_.media.write_protected = 0;
    EXPECT_EQ(fs().create(path_of("X"), 0, kStamp, ref), DosError::none);
}

TEST_F(FatCache, WriteProtectComesBeforeAnyPathCheck) {
    ASSERT_TRUE(insert_medium(drive_.media, image_, diskette_geometry(DisketteSize::m1_44), true));
    FileRef ref{};
    uint8_t a = 0;
    const std::vector<Name83> root;
    EXPECT_EQ(fs().create(root, 0x40, kStamp, ref), DosError::write_protect);
    EXPECT_EQ(fs().remove(root), DosError::write_protect);
    EXPECT_EQ(fs().rename(root, root), DosError::write_protect);
    EXPECT_EQ(fs().set_attributes(root, 0x40), DosError::write_protect);
    EXPECT_EQ(fs().make_dir(root, kStamp), DosError::write_protect);
    EXPECT_EQ(fs().remove_dir(path_of("NODIR\\SUB")), DosError::write_protect);
    // Reading calls still judge the path.
    EXPECT_EQ(fs().open(root, ref), DosError::access_denied);
    EXPECT_EQ(fs().get_attributes(root, a), DosError::file_not_found);
    EXPECT_EQ(fs().open(path_of("NODIR\\X"), ref), DosError::path_not_found);
}

TEST_F(FatCache, ImageWithoutFatIsUnknownMedia) {
    write_file(image_, std::vector<uint8_t>(1474560, 0xF6));  // as a freshly low-level formatted diskette
    drive_.media.changed = 1;
    FileRef ref{};
    EXPECT_EQ(fs().open(path_of("X"), ref), DosError::unknown_media);
    EXPECT_FALSE(fs().corrupt());
}

}  // namespace
}  // namespace pcsim::storage
