/*
 * Exercises the record file kept beside a disk image, first on its own and then through the disk
 * layer that stores defect and format data in it. The usual pattern is to change something through
 * one object, open a second object on the same path and compare, so that the values checked have
 * been through the file. Some tests also look at the raw bytes, the inode or the existence of the
 * file, because having no file is a state of its own: the plain image. Each test works in its own
 * temporary directory.
 */
#include "platform/storage/side_record.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/machine/error.hpp"
#include "platform/storage/disk_side.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An in-place write keeps the inode number, while a file replaced by another one normally gets a
// new number.
ino_t inode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// The call's parentheses let a byte list pass through EXPECT_EQ, since the preprocessor splits
// macro arguments at commas inside bare braces.
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) {
    return b;
}

TEST(SideRecordTest, AbsentIsThePlainImageAndTheFileGoesWithItsLastRecord) {
    TempDir dir;
    std::string image = dir.file("hd.img");
    SideRecord side(image, SideMedium::scsi_disk);
    EXPECT_FALSE(side.exists());
    EXPECT_EQ(side.get(4, 0), nullptr);

    side.put(4, 0, bytes({1, 2, 3, 4}));
    ASSERT_TRUE(file_exists(image + ".side"));
    std::vector<uint8_t> file = read_file(image + ".side");
    ASSERT_EQ(file.size(), kSideHeaderBytes + kSideRecordHeaderBytes + 4);
    // Fixed offsets pin the format on disk: the magic at 0, the version at 8, the medium at 10 and
    // the first record at 16. A changed layout fails here even when reader and writer still agree
    // with each other.
    EXPECT_EQ(std::memcmp(file.data(), "PCSIMSID", 8), 0);
    EXPECT_EQ(file[8], kSideVersion);
    EXPECT_EQ(file[10], uint8_t(SideMedium::scsi_disk));
    EXPECT_EQ(file[16], 4);  // the record's kind
    EXPECT_EQ(file[20], 4);  // its length

    SideRecord again(image, SideMedium::scsi_disk);
    ASSERT_NE(again.get(4, 0), nullptr);
    EXPECT_EQ(*again.get(4, 0), bytes({1, 2, 3, 4}));
    // This is the only record, so erasing it leaves nothing to store.
    again.erase(4, 0);
    EXPECT_FALSE(file_exists(image + ".side"));
    EXPECT_FALSE(again.exists());
}

TEST(SideRecordTest, ARecordOfTheSameLengthIsRewrittenInPlaceAndANewOneAppended) {
    TempDir dir;
    std::string image = dir.file("hd.img");
    SideRecord side(image, SideMedium::tf_disk);
    side.put(2, 7, bytes({1, 1, 1}));
    side.put(2, 9, bytes({2, 2}));
    // Taken once both records exist, so equal values later show that three bytes were written over
    // three bytes in the same file.
    ino_t inode = inode_of(image + ".side");
    size_t size = read_file(image + ".side").size();

    side.put(2, 7, bytes({5, 6, 7}));
    EXPECT_EQ(inode_of(image + ".side"), inode);
    EXPECT_EQ(read_file(image + ".side").size(), size);
    side.put(2, 11, bytes({9}));
    EXPECT_EQ(inode_of(image + ".side"), inode);

    // The payload grows from 2 to 4 bytes and no longer fits where it lies; the other two records
    // must come through the rewrite.
    side.put(2, 9, bytes({3, 3, 3, 3}));  // a new length: a new file
    SideRecord back(image, SideMedium::tf_disk);
    EXPECT_EQ(*back.get(2, 7), bytes({5, 6, 7}));
    EXPECT_EQ(*back.get(2, 9), bytes({3, 3, 3, 3}));
    EXPECT_EQ(*back.get(2, 11), bytes({9}));
    EXPECT_EQ(back.all(2).size(), 3u);
}

TEST(SideRecordTest, AnotherProcessSeesTheLastWriteWhenTheSerialMoved) {
    TempDir dir;
    std::string image = dir.file("hd.img");
    // The counter is all the two objects share in memory. The reader is never told to reload, so
    // its get has to notice the writer's changes by itself.
    uint32_t serial = 0;
    SideRecord reader(image, SideMedium::tf_disk, &serial);
    SideRecord writer(image, SideMedium::tf_disk, &serial);
    // Makes the reader look while there is no file, so the get below cannot succeed on what it saw
    // here.
    EXPECT_FALSE(reader.exists());
    writer.put(2, 1, bytes({4}));
    ASSERT_NE(reader.get(2, 1), nullptr);
    writer.put(2, 1, bytes({5}));
    EXPECT_EQ(*reader.get(2, 1), bytes({5}));
    writer.clear();
    EXPECT_EQ(reader.get(2, 1), nullptr);
}

TEST(SideRecordTest, ADamagedFileIsRefusedWithItsPath) {
    TempDir dir;
    std::string image = dir.file("hd.img");
    {
        SideRecord side(image, SideMedium::tf_disk);
        side.put(2, 1, bytes({1, 2, 3, 4}));
    }
    const std::vector<uint8_t> good = read_file(image + ".side");
    struct Case {
        const char* what;
        size_t at;  // byte to change, or the size to cut to
        uint8_t value;
        bool cut;
        SideMedium medium;
    };
    // Offsets 0 to 12 lie in the file header. Offset 20 is the record's length, which claims 200
    // bytes where 4 follow. The cuts leave 24 bytes, too few for the payload, and 10 bytes, too
    // few for the header.
    const Case cases[] = {
        {"magic", 0, 'X', false, SideMedium::tf_disk},
        {"version", 8, 9, false, SideMedium::tf_disk},
        {"header length", 12, 20, false, SideMedium::tf_disk},
        {"another medium kind", 10, 1, false, SideMedium::tf_disk},
        {"length", 20, 200, false, SideMedium::tf_disk},
        {"cut short", 24, 0, true, SideMedium::tf_disk},
        {"no header", 10, 0, true, SideMedium::tf_disk},
    };
    for (const Case& c : cases) {
        // Starting from the good bytes again keeps it to one fault per case.
        std::vector<uint8_t> bad = good;
        if (c.cut) {
            bad.resize(c.at);
        } else {
            bad[c.at] = c.value;
        }
        write_file(image + ".side", bad);
        // A plain EXPECT_THROW would not give the message, which has to be looked at too.
        try {
            SideRecord side(image, c.medium);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(image + ".side"), std::string::npos) << c.what;
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << c.what;
        }
    }
}

// A disk small enough to check by hand: 3 x 2 = 6 tracks of 17 sectors make 102 blocks, and 18
// slots leave one spare on each track.
SideDiskGeometry esdi_geometry() {
    SideDiskGeometry g{};
    g.cylinders = 3;
    g.heads = 2;
    g.sectors = 17;
    g.slots = 18;
    g.blocks = 3 * 2 * 17;
    g.raw_sector_bytes = 571;
    g.raw_track_bytes = 10416;
    return g;
}

TEST(DiskSideTest, TracksAreOneToOneWithTheSpareHoldingIdZeroUntilAFormatSaysOtherwise) {
    TempDir dir;
    std::string image = dir.file("esdi.img");
    DiskSide side(image, SideMedium::tf_esdi_disk, esdi_geometry());
    std::vector<SideIdSlot> t = side.id_table(2, 1);
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t[0], (SideIdSlot{kSlotGood, 1, 2, 1, 2}));
    EXPECT_EQ(t[16].sector, 17);
    // Slots count from 0 and sectors from 1, so index 16 holds sector 17 and index 17 is left
    // over.
    EXPECT_EQ(t[17].sector, 0);  // the spare
    EXPECT_TRUE(side.plain());

    t[4].flag = kSlotBad;  // slot 5 flagged, ID 5 moved to the spare
    t[17].sector = 5;
    side.set_id_table(2, 1, t);
    EXPECT_FALSE(side.plain());
    DiskSide back(image, SideMedium::tf_esdi_disk, esdi_geometry());
    EXPECT_EQ(back.id_table(2, 1), t);
    EXPECT_TRUE(back.id_table_is_default(0, 0));
    // Storing the default table must drop the track's record instead of keeping a copy of it. It
    // was the only record, so the file goes too.
    back.set_id_table(2, 1, back.default_id_table(2, 1));
    EXPECT_FALSE(file_exists(image + ".side"));
}

TEST(DiskSideTest, TheSparesDataGrownListAndHealedPlacesAreKept) {
    TempDir dir;
    std::string image = dir.file("esdi.img");
    DiskSide side(image, SideMedium::tf_esdi_disk, esdi_geometry());
    // The 1s in the buffer match neither the pattern nor zeros, so a call that leaves it untouched
    // fails.
    std::vector<uint8_t> data(512, 0x5A), back(512, 1);
    side.set_sector_data(1, 0, 0, data);
    side.sector_data(1, 0, 0, back);
    EXPECT_EQ(back, data);
    // Nothing was stored for this head, so the 5Ah bytes of the previous call must be overwritten
    // with zeros.
    side.sector_data(1, 1, 0, back);
    EXPECT_EQ(back, std::vector<uint8_t>(512, 0));

    side.add_healed({uint8_t(HealedWhere::track), {}, 2, 1});
    EXPECT_TRUE(side.track_healed(2, 1));
    EXPECT_FALSE(side.track_healed(2, 0));
    // Only a track has been added so far, and it must not count as a healed block.
    EXPECT_FALSE(side.lba_healed(3));
    side.add_healed({uint8_t(HealedWhere::lba), {}, 3, 0});
    EXPECT_TRUE(side.lba_healed(3));
    side.set_grown_list(std::vector<uint32_t>{7, 9});
    DiskSide again(image, SideMedium::tf_esdi_disk, esdi_geometry());
    EXPECT_EQ(again.grown_list(), (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(again.healed().size(), 2u);
}

TEST(DiskSideTest, PlacesPastTheMediumAndAnotherDisksGeometryAreRefused) {
    TempDir dir;
    std::string image = dir.file("esdi.img");
    {
        DiskSide side(image, SideMedium::tf_esdi_disk, esdi_geometry());
        // Block 101 is the last of the 102, so this list is valid and the file opens again with
        // the same geometry.
        side.set_grown_list(std::vector<uint32_t>{101});
    }
    SideDiskGeometry other = esdi_geometry();
    other.heads = 3;
    EXPECT_THROW(DiskSide(image, SideMedium::tf_esdi_disk, other), MachineError);
    EXPECT_NO_THROW(DiskSide(image, SideMedium::tf_esdi_disk, esdi_geometry()));
    {
        // The record layer takes plain bytes and knows no geometry, so it can store places that
        // DiskSide must refuse when it opens the file.
        SideRecord raw(image, SideMedium::tf_esdi_disk);
        uint32_t past = 102;  // blocks 0 to 101
        raw.put(uint16_t(DiskSideKind::grown_list), 0, {reinterpret_cast<const uint8_t*>(&past), 4});
        raw.put(uint16_t(DiskSideKind::id_table), 6, std::vector<uint8_t>(18 * 6, 0));  // track 6 of 6
    }
    try {
        DiskSide side(image, SideMedium::tf_esdi_disk, esdi_geometry());
        ADD_FAILURE() << "not refused";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("past the medium"), std::string::npos) << e.what();
    }
}

TEST(DiskSideTest, AFactoryFormatFlagsTheManufacturersDefectsAndShowListsThem) {
    TempDir dir;
    std::string image = dir.file("esdi.img");
    DiskSide side(image, SideMedium::tf_esdi_disk, esdi_geometry());
    // Cylinder, head and sector, with the sector counted from 1: {1, 1, 3} flags index 2 of track
    // 1 1.
    const DiskSide::Defect mfr[] = {{1, 1, 3}, {2, 0, 1}};
    side.factory_format(mfr);
    EXPECT_EQ(side.id_table(1, 1)[2].flag, kSlotBad);
    EXPECT_EQ(side.id_table(2, 0)[0].flag, kSlotBad);
    EXPECT_EQ(side.id_table(2, 0)[1].flag, kSlotGood);

    std::vector<std::string> lines = describe_disk_side(image);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("ESDI task-file disk"), std::string::npos) << all;
    EXPECT_NE(all.find("3 cylinders, 2 heads, 17 sectors, 18 slots"), std::string::npos) << all;
    // The listing counts slots from 1, so index 2 appears as 3.
    EXPECT_NE(all.find("track 1 1: 3: 80h 1 1 3 2"), std::string::npos) << all;
    EXPECT_NE(all.find("track 2 0: 1: 80h 2 0 1 2"), std::string::npos) << all;
    EXPECT_EQ(describe_disk_side(dir.file("none.img")).front(),
              dir.file("none.img") + ": a plain image (no side record)");
}

}  // namespace
}  // namespace pcsim::storage
