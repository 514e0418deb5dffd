// The SCSI streaming tape through its adapter: INQUIRY, the mode page, fixed-block data with
// filemarks and spacing, sense data with its flags and live bits, a protected or changed cartridge,
// and the image's checks.
#include "platform/devices/scsi_tape.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/devices/device_states.hpp"
#include "platform/devices/disk_test_support.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/side_record.hpp"
#include "platform/storage/tape_image.hpp"

namespace pcsim {
namespace {

// These tests drive the tape as a guest would: a command block and its data sit in machine memory,
// adapter registers start the command, and the simulated clock runs until completion shows. The
// fixture `Tape` builds a machine from an image and a profile text, and its `scsi` method carries
// each command that goes through the adapter. Command data and sense replies share one buffer at
// `kData`, so a sense read overwrites whatever a test had put at its start. A fresh machine first
// reports a cartridge change and then loading, so a test settles the drive before it moves data.
// Other tests work on the image file or the profile directly.
constexpr uint16_t kBase = 0x1000;
constexpr uint32_t kBlock = 0x30000;
constexpr uint32_t kData = 0x40000;
constexpr uint8_t kTarget = 2;

// Byte 2 holds the sense key in its low four bits and the flags above them: 48h is key 8 with EOM.
// Bytes 8 and 9 carry the live bits.
struct Sense {
    uint8_t byte2, byte8, byte9;
};

class Tape : public ::testing::Test {
  protected:
    // The image must exist before the machine starts, because the profile names it. `faults` is
    // appended after the tape's own section, so it has to open with a section header of its own. A
    // second call in the same test replaces both image and machine.
    void start(uint8_t medium_type = 0x06, const std::string& model = "5525ES", bool protect = false,
               const std::string& faults = "") {
        image_ = dm.image_dir() + "/st0.tap";
        storage::TapeImage::create(image_, medium_type, protect);
        std::string disks = testing::scsi_disk("hd0", dm.image("hd0.img", 2000), 0);
        dm.start(testing::disk_profile(
            disks, "[[scsi_tape]]\nname = \"st0\"\nslot = 1\ntarget = 2\nmodel = \"" + model +
                       "\"\nfirmware = \"FW1.2\"\nimage = \"" + image_ + "\"\n" + faults));
    }
    Machine& m() { return dm.m(); }
    uint8_t in(uint16_t off) { return m().in8(uint16_t(kBase + off)); }
    void out(uint16_t off, uint8_t v) { m().out8(uint16_t(kBase + off), v); }

    // Runs the CDB on the tape; returns the status word.
    uint16_t scsi(std::vector<uint8_t> cdb, uint32_t length = 0) {
        Memory& mem = m().mem();
        // Clearing all 32 bytes keeps a previous command's bytes out of the fields that are not
        // set below.
        for (uint32_t i = 0; i < 32; ++i) mem.write8(kBlock + i, 0);
        uint8_t byte0 = uint8_t(kTarget << 3);
        mem.write8(kBlock, byte0);
        mem.write8(kBlock + 1, 6);
        mem.write32(kBlock + 2, length);
        mem.write32(kBlock + 6, kData);
        // The CDB starts at offset 18 and is declared as 6 bytes long, which gives the block
        // length of 24 written to the adapter below. A longer CDB would not fit this layout.
        for (size_t i = 0; i < cdb.size(); ++i) mem.write8(uint32_t(kBlock + 18 + i), cdb[i]);
        out(0xC8A, 0x01);
        EXPECT_EQ(in(0xC8A), 0x01);
        out(0xC90, byte0);
        out(0xC91, 0x01);
        m().out16(kBase + 0xC92, 24);
        // The block's address goes out in two halves: 30000h becomes 0000h, then 0003h.
        m().out16(kBase + 0xC94, uint16_t(kBlock));
        m().out16(kBase + 0xC96, uint16_t(kBlock >> 16));
        out(0xC8D, 0x80);
        // Completion depends on simulated time, so each pass moves the clock 100 ms and lets the
        // machine work. 3000 passes allow 300 simulated seconds before the test reports a command
        // that never ends.
        for (int i = 0; i < 3000 && !(in(0xC8F) & 0x80); ++i) {
            m().clock().advance_to(m().now() + 100'000'000);
            m().idle();
        }
        EXPECT_TRUE(in(0xC8F) & 0x80) << "the command completes";
        // The low byte is the SCSI status (02h CHECK CONDITION, 08h BUSY) and the high byte is the
        // adapter's own status, so 1300h is an adapter error with no SCSI status.
        uint16_t s = m().in16(kBase + 0xC9A);
        // The completion bit is written back once the status word has been read. If it stayed set,
        // the next call's wait loop would end at once.
        out(0xC8F, 0x80);
        out(0xC8B, 0x00);
        return s;
    }
    // The count goes into CDB bytes 2-4, high byte first: 130 becomes 00 00 82. Bits above 24 are
    // dropped. `b1` is the fixed-block bit for READ and WRITE, and the kind of spacing for SPACE.
    static std::vector<uint8_t> six(uint8_t op, uint8_t b1, uint32_t count) {
        return {op, b1, uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count), 0};
    }
    // Reading the sense also clears what was pending, so a second call shows only the live bits.
    // The 64-byte request writes over the start of the data buffer.
    Sense sense() {
        EXPECT_EQ(scsi({0x03, 0, 0, 0, 64, 0}, 64), 0);
        return {m().mem().read8(kData + 2), m().mem().read8(kData + 8), m().mem().read8(kData + 9)};
    }
    // Ready after the power-on's cartridge change.
    void settle() {
        // The first tries meet UNIT ATTENTION and then BUSY while loading. Each failure reads the
        // sense and waits 3 s, up to ten times.
        for (int i = 0; i < 10 && scsi({0, 0, 0, 0, 0, 0}) != 0; ++i) {
            sense();
            m().clock().advance_to(m().now() + 3'000'000'000ull);
        }
        // A failed ASSERT leaves only this helper; the calling test still goes on.
        ASSERT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0);
    }
    // Past the power-on's UNIT ATTENTION and loading, with TEST UNIT READY's answer left to a fault.
    void settle_with_fault() {
        // The loop used by `settle` would never see GOOD from a drive whose TEST UNIT READY is
        // made to fail. Three sense reads with 3 s after each give the drive 9 s instead.
        for (int i = 0; i < 3; ++i) {
            sense();
            m().clock().advance_to(m().now() + 3'000'000'000ull);
        }
    }
    // The pattern wraps every 256 bytes. Different seeds make every byte differ between two fills.
    void fill(uint32_t bytes, uint8_t seed) {
        for (uint32_t i = 0; i < bytes; ++i) m().mem().write8(kData + i, uint8_t(i + seed));
    }

    testing::DiskMachine dm;
    std::string image_;
};

TEST_F(Tape, InquiryNamesTheVendorModelAndFirmwareInTheirFields) {
    start();
    ASSERT_EQ(scsi({0x12, 0, 0, 0, 40, 0}, 40), 0);
    Memory& mem = m().mem();
    std::string text;
    // Bytes 8-39 are the vendor padded to 8 characters, the model at 16, " SCSI " at 22 and the
    // firmware from 28, padded to 12. The command succeeds without `settle`, while the cartridge
    // change is still unreported.
    for (uint32_t i = 8; i < 40; ++i) text += char(mem.read8(kData + i));
    EXPECT_EQ(mem.read8(kData), 0x01);
    EXPECT_EQ(text, "WANGTEK 5525ES SCSI FW1.2       ");
}

TEST_F(Tape, ModePageFollowsTheCartridgeAndRefusesADensityItCannotTake) {
    start(0x06);
    settle();
    ASSERT_EQ(scsi({0x1A, 0, 0, 0, 12, 0}, 12), 0);
    Memory& mem = m().mem();
    EXPECT_EQ(mem.read8(kData + 1), 0x06);
    EXPECT_EQ(mem.read8(kData + 2), 0x10) << "buffered, not protected";
    EXPECT_EQ(mem.read8(kData + 4), 0x10);
    EXPECT_EQ(mem.read8(kData + 10), 0x02) << "512-byte blocks";
    // A 4-byte header is followed by an 8-byte block descriptor: density in byte 4, block length
    // in bytes 9-11, high byte first, so 00 04 00 is 1024.
    uint8_t page[12] = {0, 0, 0x10, 8, 0x11, 0, 0, 0, 0, 0, 4, 0};
    for (uint32_t i = 0; i < 12; ++i) mem.write8(kData + i, page[i]);
    EXPECT_EQ(scsi({0x15, 0, 0, 0, 12, 0}, 12), 0x02) << "QIC-525 on a 150 MB cartridge";
    EXPECT_EQ(sense().byte2, 0x05);
    // The page is written again because the sense read above replaced it in the shared buffer.
    for (uint32_t i = 0; i < 12; ++i) mem.write8(kData + i, page[i]);
    mem.write8(kData + 4, 0x0F);
    EXPECT_EQ(scsi({0x15, 0, 0, 0, 12, 0}, 12), 0);
    ASSERT_EQ(scsi({0x1A, 0, 0, 0, 12, 0}, 12), 0);
    EXPECT_EQ(mem.read8(kData + 4), 0x0F);
    EXPECT_EQ(mem.read8(kData + 10), 0x04) << "1024-byte blocks";
}

TEST_F(Tape, BlocksAndFilemarksReadBackAndSpaceAsWritten) {
    start();
    settle();
    fill(3 * 512, 7);
    // The tape ends up as three blocks, a filemark, two blocks and two filemarks, which are
    // records 0-7 with the data ending at 8. The counts below rely on this layout.
    ASSERT_EQ(scsi(six(0x0A, 1, 3), 3 * 512), 0);
    ASSERT_EQ(scsi(six(0x10, 0, 1)), 0);
    ASSERT_EQ(scsi(six(0x0A, 1, 2), 2 * 512), 0);
    ASSERT_EQ(scsi(six(0x10, 0, 2)), 0);
    ASSERT_EQ(scsi({0x1B, 0, 0, 0, 1, 0}), 0) << "load rewinds";
    EXPECT_EQ(sense().byte9 & tape_sense::kPhysicalBeginning, tape_sense::kPhysicalBeginning);

    // Refilling with another seed ensures the comparison can pass only if READ really brought the
    // written bytes back.
    fill(3 * 512, 0);
    ASSERT_EQ(scsi(six(0x08, 1, 3), 3 * 512), 0);
    for (uint32_t i = 0; i < 3 * 512; ++i) ASSERT_EQ(m().mem().read8(kData + i), uint8_t(i + 7)) << i;
    EXPECT_EQ(scsi(six(0x08, 1, 1), 512), 0x02) << "the filemark";
    EXPECT_EQ(sense().byte2, tape_sense::kFilemark);

    struct Step {
        uint8_t code;
        uint32_t count;
        uint16_t status;
        uint8_t byte2;
    };
    // From the start: blocks stop at a filemark; sequential filemarks find the pair.
    ASSERT_EQ(scsi({0x1B, 0, 0, 0, 1, 0}), 0);
    // Traced by record: spacing 5 blocks meets the filemark at 3 and stops just past it, at 4; 2
    // blocks lead to 6; the search for two filemarks in a row takes 6 and 7; one more block finds
    // the end of data, key 8 with EOM.
    for (Step s : {Step{0, 5, 0x02, tape_sense::kFilemark}, Step{0, 2, 0, 0}, Step{2, 2, 0, 0},
                   Step{0, 1, 0x02, uint8_t(0x08 | tape_sense::kEom)}}) {
        EXPECT_EQ(scsi(six(0x11, s.code, s.count)), s.status) << int(s.code) << " " << s.count;
        if (s.status) {
            EXPECT_EQ(sense().byte2, s.byte2);
        }
    }
    ASSERT_EQ(scsi({0x1B, 0, 0, 0, 1, 0}), 0);
    // Three filemarks exist in all, one single and one pair, so the fourth runs out of data.
    EXPECT_EQ(scsi(six(0x11, 1, 3)), 0);
    EXPECT_EQ(scsi(six(0x11, 1, 1)), 0x02) << "past the data";
    EXPECT_EQ(sense().byte2 & 0x0F, 0x08);
    EXPECT_EQ(scsi(six(0x11, 3, 0)), 0);
}

TEST_F(Tape, AProtectedCartridgeRefusesWritesAndShowsItsTab) {
    start(0x06, "5525ES", true);
    settle();
    fill(512, 0);
    EXPECT_EQ(scsi(six(0x0A, 1, 1), 512), 0x02);
    Sense s = sense();
    EXPECT_EQ(s.byte2, 0x07);
    // The refusal's key 7 went with the first sense read. What remains is the cartridge's tab,
    // shown for as long as it is set.
    EXPECT_EQ(sense().byte8, tape_sense::kProtected) << "key 0 with the live bits once read";
    EXPECT_EQ(scsi({0x19, 1, 0, 0, 0, 0}), 0x02);
}

TEST_F(Tape, ACartridgeChangeRaisesUnitAttention) {
    start();
    settle();
    {
        // The image is opened a second time, sharing the serial number kept in the drive's state,
        // and erased behind the drive's back. The drive finds the change at its next command.
        storage::TapeImage img(
            image_, tape_side_serial(m().state().area<DeviceStates>(Area::devices).disks.tapes[0]));
        img.bulk_erase();
    }
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x02);
    EXPECT_EQ(sense().byte2, 0x06);
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x08) << "loading";
}

TEST_F(Tape, MediaItemsReachTheDriveAndTheTrace) {
    start();
    settle();
    uint64_t from = m().trace().total();
    ASSERT_TRUE(change_tape(m(), input::kScsiTapeDevice, input::KeyEventKind::EjectMedia));
    EXPECT_FALSE(change_tape(m(), input::kScsiTapeDevice + 1, input::KeyEventKind::EjectMedia))
        << "no STAPE2:";
    EXPECT_FALSE(change_tape(m(), input::kFloppyTapeDevice, input::KeyEventKind::EjectMedia));
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x02);
    EXPECT_EQ(sense().byte2, 0x06) << "the change first";
    // Both commands answer 02h, and only the sense tells them apart: first key 6 for the change,
    // then key 2 with the no-cartridge bit.
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x02);
    Sense s = sense();
    EXPECT_EQ(s.byte2, 0x02);
    EXPECT_EQ(s.byte8, tape_sense::kNoCartridge);
    ASSERT_TRUE(change_tape(m(), input::kScsiTapeDevice, input::KeyEventKind::InsertMedia));
    ASSERT_TRUE(change_tape(m(), input::kScsiTapeDevice, input::KeyEventKind::WriteProtect, true));
    settle();
    EXPECT_EQ(sense().byte8, tape_sense::kProtected);
    int events = 0;
    for (const TraceEntry& e : m().trace().since(from))
        events += e.kind == uint8_t(TraceKind::media) && e.port == input::kScsiTapeDevice;
    // Eject, insert and write protect each leave one media entry for this device.
    EXPECT_EQ(events, 3);
}

TEST_F(Tape, A5150LearnsTheDensityAtItsFirstWrite) {
    start(0x04, "5150ES");
    settle();
    Memory& mem = m().mem();
    for (uint8_t density : {uint8_t(0x10), uint8_t(0x0F)}) {
        uint8_t page[12] = {0, 0x04, 0x10, 8, density, 0, 0, 0, 0, 0, 2, 0};
        for (uint32_t i = 0; i < 12; ++i) mem.write8(kData + i, page[i]);
        EXPECT_EQ(scsi({0x15, 0, 0, 0, 12, 0}, 12), 0);
        // This model accepts either density in MODE SELECT and judges it at the write. A count of
        // 0 is enough to trigger that without moving data: 10h is refused on this cartridge, 0Fh
        // is taken.
        EXPECT_EQ(scsi(six(0x0A, 1, 0)), density == 0x0F ? 0 : 0x02) << int(density);
        if (density != 0x0F) sense();
    }
}

TEST_F(Tape, EachCommandIsInTheTrace) {
    start();
    settle();
    uint64_t from = m().trace().total();
    // The status is ignored, since only the note matters. Its port is 5000h | 10h | 2 = 5012h and
    // its value 11000082h; CDB byte 1 is not part of it.
    scsi(six(0x11, 1, 130));
    bool seen = false;
    for (const TraceEntry& e : m().trace().since(from))
        seen |= e.kind == uint8_t(TraceKind::note) && e.port == (kTapeTracePort | 1 << 4 | kTarget) &&
                e.value == (0x11u << 24 | 130);
    EXPECT_TRUE(seen);
}

TEST(TapeImageCheck, ADamagedImageIsRefusedNamingItsFile) {
    drives::ScratchDir dir("pcsim-tape");
    std::string path = dir.path() + "/t.tap";
    storage::TapeImage::create(path, 0x06, false);
    {
        storage::TapeImage img(path);
        std::vector<uint8_t> data(1024, 0x5A);
        ASSERT_TRUE(img.write_blocks(0, data, 512, 0x10));
    }
    // The two 512-byte blocks need 1024 bytes of data alone, so 600 cannot hold them. The image
    // object above is closed before the file is cut.
    std::filesystem::resize_file(path, 600);
    try {
        storage::TapeImage img(path);
        FAIL() << "a short image opened";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("shorter"), std::string::npos);
    }
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

// The section names "st0", the tape `start` configures; a fault for an unknown tape stops the
// machine from starting.
std::string tape_fault(const std::string& fault) {
    return "[[faults.tape]]\ntape = \"st0\"\nfault = \"" + fault + "\"\n";
}

TEST_F(Tape, PlantedStatusWordsAndSenseReachTheHost) {
    struct {
        const char* fault;
        std::vector<uint8_t> cdb;
        uint16_t status;
        Sense sense;  // after CHECK CONDITION
    } cases[] = {
        {"cdb 1B any scsi 0008", {0x1B, 0, 0, 0, 1, 0}, 0x0008, {}},
        {"cdb 00 any scsi 0018", {0, 0, 0, 0, 0, 0}, 0x0018, {}},
        {"drive any scsi 1300", {0, 0, 0, 0, 0, 0}, 0x1300, {}},
        {"cdb 00 any sense 4", {0, 0, 0, 0, 0, 0}, 0x0002, {0x04, 0, 0x08}},
        {"drive seek bits 80 12 24", {0x11, 1, 0, 0, 1, 0}, 0x0002, {0x80, 0x12, 0x2C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        start(0x06, "5525ES", false, tape_fault(c.fault));
        settle_with_fault();
        EXPECT_EQ(scsi(c.cdb), c.status);
        if (c.status == 0x0002) {
            Sense s = sense();
            EXPECT_EQ(s.byte2, c.sense.byte2);
            EXPECT_EQ(s.byte8, c.sense.byte8);
            EXPECT_EQ(s.byte9, c.sense.byte9);
        }
    }
}

TEST_F(Tape, PlantedCountersShowInTheSenseAndTheFaultHealsAfterItsTimes) {
    start(0x06, "5525ES", false, tape_fault("cdb 08 read bits 0 0 0 counts 102 3 times 1"));
    settle();
    EXPECT_EQ(scsi(six(0x08, 1, 1), 512), 0x0002);
    ASSERT_EQ(scsi({0x03, 0, 0, 0, 64, 0}, 64), 0);
    Memory& mem = m().mem();
    EXPECT_EQ(mem.read8(kData + 2), 0x00);
    EXPECT_EQ(mem.read8(kData + 10), 0x01);
    EXPECT_EQ(mem.read8(kData + 11), 0x02);
    EXPECT_EQ(mem.read8(kData + 13), 0x03);
    EXPECT_EQ(scsi(six(0x08, 1, 1), 512), 0x0002) << "a blank tape: no data";
    EXPECT_EQ(sense().byte2, 0x48) << "key 8 with EOM, no planted bits";
}

TEST_F(Tape, ABusyDriveAnswersSenseAndInquiryUntilItsTimeIsOut) {
    start(0x06, "5525ES", false, tape_fault("drive any busy 200"));
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x0008);
    EXPECT_EQ(scsi({0x1B, 0, 0, 0, 1, 0}), 0x0008);
    EXPECT_EQ(scsi({0x12, 0, 0, 0, 36, 0}, 36), 0);
    EXPECT_EQ(scsi({0x03, 0, 0, 0, 14, 0}, 14), 0);
    m().clock().advance_to(200'000'000'000ull);
    settle();
}

TEST_F(Tape, ABusyFaultAlsoHoldsTheDriveAfterACartridgeChange) {
    start(0x06, "5525ES", false, tape_fault("drive any busy 30"));
    m().clock().advance_to(40'000'000'000ull);
    settle();
    {
        storage::TapeImage img(
            image_, tape_side_serial(m().state().area<DeviceStates>(Area::devices).disks.tapes[0]));
        img.bulk_erase();
    }
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x0002) << "UNIT ATTENTION first";
    m().clock().advance_to(m().now() + 20'000'000'000ull);
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0x0008) << "loading still";
    m().clock().advance_to(m().now() + 11'000'000'000ull);
    EXPECT_EQ(scsi({0, 0, 0, 0, 0, 0}), 0);
}

TEST_F(Tape, AnotherVendorShowsInInquiry) {
    start(0x06, "5525ES", false, tape_fault("cdb 12 any vendor OTHERCO"));
    ASSERT_EQ(scsi({0x12, 0, 0, 0, 36, 0}, 36), 0);
    std::string text;
    for (uint32_t i = 8; i < 28; ++i) text += char(m().mem().read8(kData + i));
    EXPECT_EQ(text, "OTHERCO 5525ES SCSI ");
}

TEST(TapeFaultNames, AFaultNamingNoTapeIsRefused) {
    testing::DiskMachine dm;
    std::string image = dm.image_dir() + "/st0.tap";
    storage::TapeImage::create(image, 0x06, false);
    std::string disks = testing::scsi_disk("hd0", dm.image("hd0.img", 2000), 0);
    try {
        dm.start(testing::disk_profile(
            disks, "[[scsi_tape]]\nname = \"st0\"\nimage = \"" + image + "\"\n" +
                       "[[faults.tape]]\ntape = \"st9\"\nfault = \"drive any busy 5\"\n"));
        FAIL() << "accepted";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("no tape \"st9\""), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pcsim
