/*
 * Exercises BlockDevice against real image files in a temporary directory. The fixture gives each
 * test a fresh 360K diskette image, already inserted in `media_`; the tests then change the
 * MediaState directly or through the insert and eject helpers and check how the device reacts.
 * Several compare with the host file or the shared generation counter, not just with what the
 * device returns.
 */
#include "platform/storage/block_device.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/storage/image_format.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using testing::pattern_bytes;
using testing::read_file;
using testing::TempDir;

class BlockDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        image_ = dir_.file("a.img");
        // ASSERT stops the setup here, since no test means anything without an image and a medium.
        ASSERT_TRUE(create_diskette_image(image_, DisketteSize::k360, "").ok);
        ASSERT_TRUE(insert_medium(media_, image_, diskette_geometry(DisketteSize::k360)));
    }

    TempDir dir_;
    std::string image_;
    MediaState media_{};
};

TEST_F(BlockDeviceTest, WritesReachTheImageFileAndReadBack) {
    BlockDevice dev(media_, "");
    const std::vector<uint8_t> data = pattern_bytes(3 * 512, 7);
    ASSERT_EQ(dev.write(100, data), IoStatus::ok);
    std::vector<uint8_t> back(3 * 512);
    ASSERT_EQ(dev.read(100, back), IoStatus::ok);
    EXPECT_EQ(back, data);
    const std::vector<uint8_t> file = read_file(image_);
    // Reading the file directly shows that the data landed at the right place, sector 100 being
    // byte 51200; a wrong offset used by both read and write would pass the check above.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 100 * 512));
}

TEST_F(BlockDeviceTest, NoMediumOrNoImageIsNotReady) {
    std::vector<uint8_t> buf(512);
    {
        MediaState empty{};
        BlockDevice dev(empty, "");
        EXPECT_EQ(dev.read(0, buf), IoStatus::not_ready);
        EXPECT_EQ(dev.write(0, buf), IoStatus::not_ready);
    }
    {
        MediaState missing{};
        ASSERT_TRUE(insert_medium(missing, dir_.file("none.img"), diskette_geometry(DisketteSize::k360)));
        BlockDevice dev(missing, "");
        EXPECT_EQ(dev.read(0, buf), IoStatus::not_ready);
    }
    BlockDevice dev(media_, "");
    // This read leaves the image open, so the one after the eject shows that an open descriptor
    // does not outlive the medium: open_image checks presence first.
    ASSERT_EQ(dev.read(0, buf), IoStatus::ok);
    eject_medium(media_);
    EXPECT_EQ(dev.read(0, buf), IoStatus::not_ready);
}

TEST_F(BlockDeviceTest, WriteProtectRefusesWritesButNotReads) {
    media_.write_protected = 1;
    BlockDevice dev(media_, "");
    const std::vector<uint8_t> before = read_file(image_);
    const uint32_t generation = dev.generation();
    std::vector<uint8_t> buf = pattern_bytes(512, 1);
    EXPECT_EQ(dev.write(0, buf), IoStatus::write_protected);
    EXPECT_EQ(dev.read(0, buf), IoStatus::ok);
    EXPECT_EQ(read_file(image_), before);
    // A refused write must not look like a change to caches that watch the counter.
    EXPECT_EQ(dev.generation(), generation);
}

TEST_F(BlockDeviceTest, AddressesPastTheMediumAreSectorNotFound) {
    BlockDevice dev(media_, "");
    std::vector<uint8_t> one(512);
    std::vector<uint8_t> two(1024);
    // The medium has 720 sectors, so 719 is the last valid address.
    EXPECT_EQ(dev.read(719, one), IoStatus::ok);
    EXPECT_EQ(dev.read(720, one), IoStatus::sector_not_found);
    // The start is valid but the second sector is not; the whole request is refused, not cut
    // short.
    EXPECT_EQ(dev.read(719, two), IoStatus::sector_not_found);
    EXPECT_EQ(dev.write(720, one), IoStatus::sector_not_found);
}

// Both devices refer to one MediaState, where the counter lives, so `b` sees the writes of `a`
// without any call between them.
TEST_F(BlockDeviceTest, EveryWriteBumpsTheSharedGeneration) {
    BlockDevice a(media_, "");
    BlockDevice b(media_, "");  // another process's view of the same drive
    const uint32_t start = b.generation();
    std::vector<uint8_t> buf(1024);
    uint32_t before = 0;
    ASSERT_EQ(a.write(3, buf, &before), IoStatus::ok);
    EXPECT_EQ(before, start);
    ASSERT_EQ(a.write(5, buf), IoStatus::ok);
    // Two writes give two bumps, though each covers two sectors: the count is per call.
    EXPECT_EQ(b.generation(), start + 2);
}

TEST_F(BlockDeviceTest, FollowsTheMediumToANewImage) {
    const std::string other = dir_.file("b.img");
    ASSERT_TRUE(create_diskette_image(other, DisketteSize::k360, "").ok);
    BlockDevice dev(media_, "");
    EXPECT_TRUE(dev.take_media_change());  // the insertion raised the changed line
    EXPECT_FALSE(dev.take_media_change());
    EXPECT_EQ(media_.changed, 0);

    // The mark goes to sector 10 of the first image, so zeros read there later can only come from
    // the second.
    std::vector<uint8_t> mark = pattern_bytes(512, 9);
    ASSERT_EQ(dev.write(10, mark), IoStatus::ok);
    ASSERT_TRUE(insert_medium(media_, other, diskette_geometry(DisketteSize::k360)));
    std::vector<uint8_t> buf(512);
    ASSERT_EQ(dev.read(10, buf), IoStatus::ok);
    EXPECT_EQ(buf, std::vector<uint8_t>(512, 0));  // the new image, not the old one
    // The insertion changed both the path and the changed line; reading in between consumed
    // neither.
    EXPECT_TRUE(dev.take_media_change());

    media_.changed = 1;  // same path, but the drive says the medium was swapped
    // With the path unchanged, the line alone must be enough to report a swap.
    EXPECT_TRUE(dev.take_media_change());
}

}  // namespace
}  // namespace pcsim::storage
