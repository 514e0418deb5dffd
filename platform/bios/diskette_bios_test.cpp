// The diskette BIOS: function by medium (formatted, protected, just changed, absent, host
// directory, DD in an HD drive, 360 KB in 1.2 MB) with AH, CF, 0041h, 0090h and the sectors
// moved; the change line through 16h; drive parameters and media types; bad parameters; a
// diskette formatted and written through INT 13h as outside tools see it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/devices/diskette_faults.hpp"
#include "platform/devices/diskette_test_support.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/storage/block_device.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim {
namespace {

// Physical 30000h starts a 64 KB page, so an 18-sector track (9216 bytes) fits without crossing a
// DMA boundary.
constexpr FarPtr kBuffer{0x3000, 0x0000};

// Register values for one INT 13h call. CX packs the cylinder in CH and the first sector in CL, so
// 4F01h means cylinder 79, sector 1. Head and drive default to 0, so a call with three values
// addresses head 0 of drive A:.
struct Call {
    uint8_t ah, al;
    uint16_t cx;
    uint8_t dh = 0, dl = 0;
};

// Loads a fresh register set, raises the interrupt and returns the registers as the handler left
// them. ES:BX is set whatever the function is, so a test passes a buffer only when its address
// matters.
Regs int13(Machine& m, Call c, FarPtr buffer = kBuffer) {
    Regs r;
    r.set_ah(c.ah);
    r.set_al(c.al);
    r.set_cx(c.cx);
    r.set_dh(c.dh);
    r.set_dl(c.dl);
    r.es = buffer.seg;
    r.set_bx(buffer.off);
    m.intr(0x13, r);
    return r;
}

// The first call after power-on or a swap reports the change once.
void take_change(Machine& m, uint8_t drive = 0) {
    // The ASSERT macros return from the function they stand in, so a failure here ends this helper
    // while the calling test carries on.
    Regs r = int13(m, {0x02, 1, 0x0001, 0, drive});
    ASSERT_TRUE(r.cf());
    ASSERT_EQ(r.ah(), 0x06);
}

// Conditions of drive A: that the table below can ask for. The test turns each into an image size,
// a drive type and steps taken after power-on; unreadable is a 2.88 MB image in a 1.44 MB drive.
enum class Medium { formatted, protect, changed, absent, host_dir, dd_in_hd, k360_in_1200, unreadable };

// One row: a medium, the call made on it and the expected answers. CF has no column because it
// must be set exactly when AH is not zero.
struct BiosCase {
    const char* name;
    Medium medium;
    Call call;
    uint8_t ah;
    uint8_t al;     // sectors moved
    uint8_t media;  // 0040:0090
};

// Test names carry the case rather than its bytes.
void PrintTo(const BiosCase& c, std::ostream* os) {
    *os << c.name;
}

class DisketteBiosTable : public ::testing::TestWithParam<BiosCase> {};

// The order matters: the drive is built, its power-on change is used up, the medium's own event is
// applied, and only then is the call under test made. The status byte, sector count and media
// state checked at the end therefore belong to that last call.
TEST_P(DisketteBiosTable, Answers) {
    const BiosCase& c = GetParam();
    testing::DisketteMachine dm;
    std::string image;
    // Type 4 is a 1.44 MB drive and type 2 a 1.2 MB one, the same codes INT 13h 08h returns in BL.
    int type = 4;
    switch (c.medium) {
        case Medium::dd_in_hd:
            image = dm.formatted("a.img", storage::DisketteSize::k720);
            break;
        case Medium::k360_in_1200:
            image = dm.formatted("a.img", storage::DisketteSize::k360);
            type = 2;
            break;
        case Medium::unreadable:
            image = dm.formatted("a.img", storage::DisketteSize::m2_88);
            break;
        // The image path stays empty, and the drive then starts on a host directory.
        case Medium::host_dir:
            break;
        default:
            image = dm.formatted("a.img", storage::DisketteSize::m1_44);
            break;
    }
    dm.start(image, type);
    Machine& m = dm.m();
    // A pending change would answer 06h to the call under test and hide the status the row
    // expects, so it is used up here, except in the row that tests for it.
    if (c.medium != Medium::changed) take_change(m);
    if (c.medium == Medium::protect) storage::set_write_protect(m, 0, true);
    if (c.medium == Medium::absent) storage::eject_media(m, 0);
    // Moving the tab or ejecting the diskette raises an event of its own, so one extra read
    // absorbs it. Its status is asserted only for the protected medium; the absent one is judged
    // by the call under test.
    if (c.medium == Medium::protect || c.medium == Medium::absent) {
        Regs r = int13(m, {0x02, 1, 0x0001});
        if (c.medium == Medium::protect) {
            ASSERT_EQ(r.ah(), 0x06) << "the tab is a media event";
        }
    }
    Regs r = int13(m, c.call);
    EXPECT_EQ(r.ah(), c.ah);
    EXPECT_EQ(r.cf(), c.ah != 0);
    // Segment 0040h starts at physical 400h, so offset 41h is 441h and offset 90h is 490h.
    EXPECT_EQ(m.mem().read8(0x441), c.ah) << "0040:0041";
    EXPECT_EQ(r.al(), c.al) << "sectors moved";
    // Bits 7-6 are the data rate, bit 5 double stepping, bit 4 medium established, bits 2-0 the
    // medium and drive pairing. 17h is 500 kbps and established; 97h is the same at 250 kbps; 74h
    // is 300 kbps, double-stepped and established, for a 360 KB diskette in a 1.2 MB drive. With
    // bit 4 clear, as in 07h, no format has been settled.
    EXPECT_EQ(m.mem().read8(0x490), c.media) << "0040:0090";
}

// CX 0001h is cylinder 0, sector 1; 18 sectors are one whole 1.44 MB track.
constexpr Call kRead18{0x02, 18, 0x0001};
constexpr Call kWrite1{0x03, 1, 0x0001};
// Nine sectors are a whole track of a double-density diskette.
constexpr Call kVerify9{0x04, 9, 0x0001};

// PastTheTrack starts at sector 10h = 16 and asks for 4: sectors 16, 17 and 18 are moved, 19 does
// not exist, so the answer is 04h with AL = 3. CX 5001h is cylinder 80, one past the last; 2701h
// is cylinder 39, the last of a 360 KB diskette, and 2801h is cylinder 40. A bad head, count or
// drive gives 01h and leaves the media state at 00h, as the change left it. The row names become
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisketteBiosTable,
    ::testing::Values(
        BiosCase{"ReadATrack", Medium::formatted, kRead18, 0x00, 18, 0x17},
        BiosCase{"WriteASector", Medium::formatted, kWrite1, 0x00, 1, 0x17},
        BiosCase{"VerifyHead1", Medium::formatted, {0x04, 18, 0x4F01, 1}, 0x00, 18, 0x17},
        BiosCase{"PastTheTrack", Medium::formatted, {0x02, 4, 0x0010}, 0x04, 3, 0x17},
        BiosCase{"SectorZero", Medium::formatted, {0x02, 1, 0x0000}, 0x04, 0, 0x17},
        BiosCase{"CylinderPastTheDrive", Medium::formatted, {0x02, 1, 0x5001}, 0x04, 0, 0x17},
        BiosCase{"HeadTwo", Medium::formatted, {0x02, 1, 0x0001, 2}, 0x01, 0, 0x00},
        BiosCase{"NoSectors", Medium::formatted, {0x02, 0, 0x0001}, 0x01, 0, 0x00},
        BiosCase{"DriveTwo", Medium::formatted, {0x02, 1, 0x0001, 0, 2}, 0x01, 0, 0x00},
        BiosCase{"Protected", Medium::protect, kWrite1, 0x03, 0, 0x17},
        BiosCase{"ProtectedReads", Medium::protect, kRead18, 0x00, 18, 0x17},
        BiosCase{"JustChanged", Medium::changed, kRead18, 0x06, 0, 0x00},
        BiosCase{"Absent", Medium::absent, kRead18, 0x80, 0, 0x00},
        BiosCase{"HostDirectory", Medium::host_dir, kRead18, 0x80, 0, 0x07},
        BiosCase{"DdInAnHdDrive", Medium::dd_in_hd, kVerify9, 0x00, 9, 0x97},
        BiosCase{"DdTrackIsNine", Medium::dd_in_hd, {0x02, 1, 0x000A}, 0x04, 0, 0x97},
        BiosCase{"ThreeSixtyIn1200", Medium::k360_in_1200, {0x02, 9, 0x2701, 1}, 0x00, 9, 0x74},
        BiosCase{"ThreeSixtyHasFortyCylinders", Medium::k360_in_1200, {0x02, 1, 0x2801}, 0x04, 0, 0x74},
        BiosCase{"Unreadable", Medium::unreadable, kRead18, 0x02, 0, 0x07}),
    [](const ::testing::TestParamInfo<BiosCase>& i) { return std::string(i.param.name); });

TEST(DisketteBios, ReadsWhatTheImageHolds) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    take_change(m);
    Regs r = int13(m, {0x02, 1, 0x0001});
    ASSERT_FALSE(r.cf());
    // The image is read a second way, past the BIOS, to have something independent to compare
    // with. Block 0 is cylinder 0, head 0, sector 1.
    storage::BlockDevice dev(*storage::drive_media(m, 0), m.dir());
    std::vector<uint8_t> boot(512);
    ASSERT_EQ(dev.read(0, boot), storage::IoStatus::ok);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(m.mem().read8(kBuffer.linear() + i), boot[i]) << i;
    EXPECT_EQ(m.mem().read8(0x43F) & 0x01, 0x01) << "motor A on";
    // 25h is 37 timer ticks, about two seconds at 18.2 ticks a second.
    EXPECT_EQ(m.mem().read8(0x440), 0x25) << "motor-off count from the table";
    // Bits 7-6 of 0040:008B keep the last data rate sent to the controller, coded as in the media
    // state byte.
    EXPECT_EQ(m.mem().read8(0x48B) >> 6, 0) << "500 kbps last sent";
}

TEST(DisketteBios, BufferAcross64KIsRefused) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    take_change(m);
    // 1000:FE00 is physical 1FE00h. The first sector ends at 1FFFFh and the second would start at
    // 20000h, in the next 64 KB page, which one DMA transfer cannot reach. The call is refused as
    // a whole, with no sector moved.
    Regs r = int13(m, {0x02, 2, 0x0001}, {0x1000, 0xFE00});
    EXPECT_EQ(r.ah(), 0x09);
    EXPECT_EQ(r.al(), 0);
}

// Function 16h only reports the change line, while a read reports it and clears it. That is why
// two 16h calls in a row both answer 06h, and the third answers 00h only after take_change has
// read.
TEST(DisketteBios, ChangeLineThroughFunction16) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    // The last argument is the type of drive B:; 0 leaves it out.
    dm.start(image, 4, 0);
    Machine& m = dm.m();
    EXPECT_EQ(int13(m, {0x16, 0, 0}).ah(), 0x06) << "set at power-on";
    EXPECT_EQ(int13(m, {0x16, 0, 0}).ah(), 0x06) << "16h leaves the line";
    take_change(m);
    Regs r = int13(m, {0x16, 0, 0});
    EXPECT_EQ(r.ah(), 0x00);
    EXPECT_FALSE(r.cf());
    // Putting the same image back still counts as a change: the event is what sets the line, not
    // different contents.
    storage::eject_media(m, 0);
    ASSERT_TRUE(storage::insert_media(m, 0, image));
    EXPECT_EQ(int13(m, {0x16, 0, 0}).ah(), 0x06) << "after a swap";
    EXPECT_EQ(int13(m, {0x16, 0, 0, 0, 1}).ah(), 0x80) << "no drive B:";
    // 15h returns the kind of drive: 02h is a diskette drive with a change line, 01h one without,
    // 00h no drive.
    EXPECT_EQ(int13(m, {0x15, 0, 0, 0, 0}).ah(), 0x02);
    EXPECT_EQ(int13(m, {0x15, 0, 0, 0, 1}).ah(), 0x00);
}

// A type 1 drive has no change line. The first read after power-on therefore succeeds, so
// take_change would fail here, while 16h keeps answering 06h because the BIOS cannot rule a change
// out.
TEST(DisketteBios, TheThreeSixtyDriveAlwaysReportsAChange) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::k360), 1);
    Machine& m = dm.m();
    Regs r = int13(m, {0x02, 9, 0x0001});
    EXPECT_EQ(r.ah(), 0x00) << "no line, so no change to report";
    // 93h is 250 kbps, established, 360 KB in a 360 KB drive.
    EXPECT_EQ(m.mem().read8(0x490), 0x93);
    EXPECT_EQ(int13(m, {0x16, 0, 0}).ah(), 0x06);
    EXPECT_EQ(int13(m, {0x15, 0, 0}).ah(), 0x01);
}

TEST(DisketteBios, DriveParametersAndMediaTypes) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44), 4, 2);
    Machine& m = dm.m();
    Regs r = int13(m, {0x08, 0, 0});
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.bl(), 4);
    // CH 4Fh is the last cylinder, 79, and CL 12h the last sector, 18. In DX below, DH is the last
    // head, 1, and DL the number of drives, 2.
    EXPECT_EQ(r.cx(), 0x4F12);
    EXPECT_EQ(r.dx(), 0x0102);
    // F000:EFC7 is the fixed ROM address of the diskette parameter table on PC-compatible
    // machines.
    EXPECT_EQ((FarPtr{r.es, r.di()}), (FarPtr{0xF000, 0xEFC7}));
    r = int13(m, {0x08, 0, 0, 0, 1});
    EXPECT_EQ(r.bl(), 2);
    EXPECT_EQ(r.cx(), 0x4F0F);
    // Byte 4 of a parameter table is its sectors per track. ES:DI points at the table the call
    // selected, so this tells the drive types and formats apart.
    EXPECT_EQ(m.mem().read8(r.es * 16u + r.di() + 4), 15) << "the 1.2 MB table's sectors";
    // 18h names a format by its last cylinder and sectors per track before formatting: 4F09h is 80
    // cylinders of 9 sectors, or 720 KB. It returns the matching table and sets the media state,
    // here to 97h.
    r = int13(m, {0x18, 0, 0x4F09});
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(m.mem().read8(r.es * 16u + r.di() + 4), 9);
    EXPECT_EQ(m.mem().read8(0x490), 0x97);
    // 40 cylinders of 15 sectors match no diskette format, so the answer is 0Ch.
    EXPECT_EQ(int13(m, {0x18, 0, 0x270F}).ah(), 0x0C);
    EXPECT_EQ(int13(m, {0x18, 0, 0x2709, 0, 1}).ah(), 0x00) << "360 KB in the 1.2 MB drive";
    // 0040:0091 is the state byte of drive B:, next to that of drive A:.
    EXPECT_EQ(m.mem().read8(0x491), 0x74);
    // 17h picks the format by number in AL; 3 is 1.2 MB in a 1.2 MB drive, which gives state 15h.
    // The 5 passed further down is refused with 01h.
    EXPECT_EQ(int13(m, {0x17, 3, 0, 0, 1}).ah(), 0x00);
    EXPECT_EQ(m.mem().read8(0x491), 0x15);
    EXPECT_EQ(int13(m, {0x17, 5, 0}).ah(), 0x01);
    EXPECT_EQ(int13(m, {0x20, 0, 0}).ah(), 0x01) << "no such function";
    // 01h repeats the status of the call before it, so the 01h seen here was left by the unknown
    // function 20h. It has to follow that call directly.
    r = int13(m, {0x01, 0, 0});
    EXPECT_EQ(r.ah(), 0x01) << "the last status";
    EXPECT_TRUE(r.cf());
}

// Formats every track of a blank image through INT 13h 05h, then writes a FAT image's sectors
// onto it through INT 13h 03h: the plain image the tools judge.
TEST(DisketteBios, FormattedAndWrittenThroughInt13ThePlainImagePassesTheTools) {
    testing::DisketteMachine dm;
    std::string source = dm.formatted("src.img", storage::DisketteSize::m1_44);
    // 1474560 bytes are 80 cylinders x 2 heads x 18 sectors x 512. The zero fill differs from the
    // format filler F6h, so a track that was skipped shows up in the check below.
    std::string target = dm.raw("a.img", 1474560, 0x00);
    dm.start(target);
    Machine& m = dm.m();
    take_change(m);
    // A blank image says nothing about its format to the BIOS, so 18h declares 80 cylinders of 18
    // sectors before the first track is formatted.
    ASSERT_EQ(int13(m, {0x18, 0, 0x4F12}).ah(), 0);
    for (uint8_t c = 0; c < 80; ++c) {
        for (uint8_t h = 0; h < 2; ++h) {
            for (uint8_t s = 0; s < 18; ++s) {
                // Formatting takes a list of 4-byte sector IDs: cylinder, head, sector number and
                // size code. Size code 2 means 128 << 2 = 512 bytes.
                uint32_t at = kBuffer.linear() + s * 4u;
                m.mem().write8(at, c);
                m.mem().write8(at + 1, h);
                m.mem().write8(at + 2, uint8_t(s + 1));
                m.mem().write8(at + 3, 2);
            }
            Regs r = int13(m, {0x05, 18, uint16_t(c << 8 | 1), h});
            ASSERT_FALSE(r.cf()) << int(c) << "/" << int(h) << " status " << int(r.ah());
        }
    }
    std::vector<uint8_t> blank = storage::testing::read_file(target);
    ASSERT_EQ(blank.size(), 1474560u);
    for (size_t i = 0; i < blank.size(); ++i) ASSERT_EQ(blank[i], 0xF6) << i;

    std::vector<uint8_t> fat = storage::testing::read_file(source);
    for (uint8_t c = 0; c < 80; ++c) {
        for (uint8_t h = 0; h < 2; ++h) {
            // Tracks lie in the image cylinder by cylinder, head 0 before head 1. Cylinder 1, head
            // 0 starts at (1 * 2 + 0) * 18 * 512 = 18432.
            size_t track = (size_t(c) * 2 + h) * 18 * 512;
            for (size_t i = 0; i < 18 * 512; ++i)
                m.mem().write8(kBuffer.linear() + uint32_t(i), fat[track + i]);
            Regs r = int13(m, {0x03, 18, uint16_t(c << 8 | 1), h});
            ASSERT_FALSE(r.cf()) << int(c) << "/" << int(h);
        }
    }
    // With -n fsck.fat only checks and changes nothing; the exit code 0 means it found no errors.
    // mdir then has to read the root directory of the same file.
    storage::testing::ToolRun fsck = storage::testing::run_tool({"fsck.fat", "-n", target});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    storage::testing::ToolRun dir = storage::testing::run_tool({"mdir", "-i", target, "::"});
    EXPECT_EQ(dir.exit_code, 0) << dir.output;
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

// A fault line for the profile, the call that should run into it and the status the BIOS must
// answer.
struct FaultCase {
    const char* name;
    const char* fault;
    Call call;
    uint8_t ah;
};

// Test names carry the case rather than its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DisketteBiosFaults : public ::testing::TestWithParam<FaultCase> {};

// Runs a formatted 1.44 MB diskette with one planted fault on drive A:. The fault is added to the
// end of the profile as a [[faults.diskette]] table, so it is in force from power-on.
TEST_P(DisketteBiosFaults, Answer) {
    const FaultCase& c = GetParam();
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44), 4, 4,
             std::string("\n[[faults.diskette]]\nunit = 0\nfault = \"") + c.fault + "\"\n");
    Machine& m = dm.m();
    // take_change cannot be used here: a fault that strikes any command may answer this first read
    // with its own status, such as AAh in the BiosAnswers row, and the helper insists on 06h.
    int13(m, {0x02, 1, 0x0001});  // the power-on's change, or the fault itself
    Regs r = int13(m, c.call);
    EXPECT_EQ(r.ah(), c.ah);
    EXPECT_TRUE(r.cf());
}

// The chs faults sit on sector 3, inside the 18 sectors requested. The seek faults are met with CX
// 1401h, cylinder 20, so that the head has to move. In the status rows the three hex bytes are the
// controller's ST0, ST1 and ST2, and ST1 decides the answer: 20h is a CRC error (10h), 02h not
// writable (03h), 10h an overrun (08h).
INSTANTIATE_TEST_SUITE_P(
    Cases, DisketteBiosFaults,
    ::testing::Values(
        FaultCase{"DataCrc", "chs 0 0 3 read unc", {0x02, 18, 0x0001}, 0x10},
        FaultCase{"VerifyCrc", "chs 0 0 3 verify unc", {0x04, 18, 0x0001}, 0x10},
        FaultCase{"MissingId", "chs 0 0 3 any idnf", {0x02, 18, 0x0001}, 0x04},
        FaultCase{"UnformattedTrack", "track 0 1 any amnf", {0x02, 18, 0x0001, 1}, 0x02},
        FaultCase{"ProtectStuck", "drive any wp_stuck 1", {0x03, 1, 0x0001}, 0x03},
        FaultCase{"NoIndex", "drive any noindex", {0x02, 1, 0x0001}, 0x80},
        FaultCase{"HeadStuck", "drive seek head_stuck 10", {0x02, 1, 0x1401}, 0x40},
        FaultCase{"NoIrq", "controller any noirq", {0x02, 1, 0x0001}, 0x80},
        FaultCase{"NoRqm", "controller any norqm", {0x02, 1, 0x0001}, 0x20},
        FaultCase{"SeekToAWrongCylinder", "controller seek seek_wrong 7", {0x02, 1, 0x1401}, 0x40},
        FaultCase{"SeekEquipmentCheck", "controller seek seek_ec", {0x02, 1, 0x1401}, 0x40},
        FaultCase{"ReadEndsWithCrc", "controller read status 40 20 20", {0x02, 1, 0x0001}, 0x10},
        FaultCase{"WriteEndsNotWritable", "controller write status 40 02 00", {0x03, 1, 0x0001}, 0x03},
        FaultCase{"FormatEndsWithOverrun", "controller format status 40 10 00", {0x05, 18, 0x0000}, 0x08},
        FaultCase{"DmaUnserved", "dma any unserved", {0x02, 1, 0x0001}, 0x08},
        FaultCase{"BiosAnswers", "bios 2 any cf AA", {0x02, 1, 0x0001}, 0xAA}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST(DisketteBios, AFaultTimesNHeals) {
    testing::DisketteMachine dm;
    // The fault sits on cylinder 1, so the read of cylinder 0 in take_change does not use up any
    // of its count.
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44), 4, 4,
             "\n[[faults.diskette]]\nunit = 0\nfault = \"chs 1 0 1 read unc times 2\"\n");
    Machine& m = dm.m();
    take_change(m);
    // Each INT 13h call spends one count. A BIOS that retried within a call would use up both
    // counts sooner and break this sequence.
    EXPECT_EQ(int13(m, {0x02, 1, 0x0101}).ah(), 0x10);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0101}).ah(), 0x10);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0101}).ah(), 0x00);
}

// Two layers are checked: the parser must refuse a bad fault text and give an error, and a machine
// started with a bad unit must throw an exception whose message names that key.
TEST(DisketteFaultsProfile, BadLinesAreRefusedWithTheirKey) {
    // The lines fail for different reasons, among them a missing sector number, an unknown
    // operation, a count of zero, and a status with too few bytes or with one above FFh. seek_ec
    // is accepted after controller in the table above but refused after drive.
    for (const char* bad :
         {"chs 1 2 read unc", "sector 1 read unc", "chs 1 0 1 melt unc", "drive any unc",
          "chs 1 0 1 read corrupt 3", "bios 2 any cf AA times 0", "controller any status 40 20",
          "controller any status 40 20 100", "controller seek seek_wrong", "drive seek seek_ec"}) {
        std::string error;
        EXPECT_FALSE(parse_diskette_fault_text(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    testing::DisketteMachine dm;
    try {
        dm.start("", 4, 4, "\n[[faults.diskette]]\nunit = 5\nfault = \"drive any noindex\"\n");
        // Reached only when start does not throw.
        ADD_FAILURE() << "refused";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unit"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

TEST(DisketteMedia, AnImageOfNoDisketteSizeIsRefusedAndTheDriveKeepsItsMedium) {
    testing::DisketteMachine dm;
    std::string odd = dm.raw("odd.img", 1000000);
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    std::string error;
    // A refused insertion must leave the drive as it was, so the read further down still succeeds
    // on a.img. The error has to name the refused file.
    EXPECT_FALSE(storage::insert_media(m, 0, odd, &error));
    EXPECT_NE(error.find(odd), std::string::npos) << error;
    take_change(m);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x00) << "the old medium stays";

    testing::DisketteMachine at_power_on;
    // At power-on the same image does not stop the machine from starting; the drive is left empty,
    // and its first read answers 80h, not the 06h of a change.
    at_power_on.start(at_power_on.raw("odd.img", 1000000));
    EXPECT_EQ(int13(at_power_on.m(), {0x02, 1, 0x0001}).ah(), 0x80) << "the drive stays empty";
}

TEST(DisketteMedia, ADamagedSideRecordIsRefusedAndTheDriveKeepsItsMedium) {
    testing::DisketteMachine dm;
    std::string damaged = dm.formatted("damaged.img", storage::DisketteSize::m1_44);
    // The side record lives beside the image under the same name with .side added. Its text here
    // is no valid record.
    std::FILE* f = std::fopen((damaged + ".side").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a side record", f);
    std::fclose(f);
    std::string past = dm.formatted("past.img", storage::DisketteSize::m1_44);
    // This record parses but describes 90 cylinders, while the image has only 80.
    storage::make_unformatted(past, 90);
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    for (const std::string& bad : {damaged, past}) {
        std::string error;
        EXPECT_FALSE(storage::insert_media(m, 0, bad, &error)) << bad;
        EXPECT_NE(error.find(bad + ".side"), std::string::npos) << error;
    }
    take_change(m);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x00) << "the old medium stays";
}

TEST(DisketteMedia, AnImageThenTheDirectoryAgain) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    dm.start("");
    Machine& m = dm.m();
    // Started without an image, the drive keeps its host directory in image_path; it is saved so
    // the directory can be inserted again later.
    std::string dir = storage::drive_media(m, 0)->image_path;
    ASSERT_TRUE(storage::insert_media(m, 0, image));
    EXPECT_EQ(storage::drive_kind(m, 0), storage::DriveKind::image);
    // A swap is reported once, then the read goes through; the change back to the directory is
    // reported the same way before its own status, 80h, appears.
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x06);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x00);
    ASSERT_TRUE(storage::insert_media(m, 0, dir));
    EXPECT_EQ(storage::drive_kind(m, 0), storage::DriveKind::host_dir);
    EXPECT_EQ(int13(m, {0x16, 0, 0}).ah(), 0x06) << "DIR bit 7 set by the swap";
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x06);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x80) << "a directory has no track to read";
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

// Formats a track with IDs C H first.. 2.
void format_track(Machine& m, uint8_t c, uint8_t h, uint8_t sectors, uint8_t first = 1) {
    // With first = 21 and 4 sectors the IDs are numbered 21 to 24. The size code 2 is 512 bytes,
    // and the sector count goes to the BIOS in AL.
    for (uint8_t s = 0; s < sectors; ++s) {
        uint32_t at = kBuffer.linear() + s * 4u;
        m.mem().write8(at, c);
        m.mem().write8(at + 1, h);
        m.mem().write8(at + 2, uint8_t(first + s));
        m.mem().write8(at + 3, 2);
    }
    Regs r = int13(m, {0x05, sectors, uint16_t(c << 8 | 1), h});
    ASSERT_FALSE(r.cf()) << int(c) << "/" << int(h) << " status " << int(r.ah());
}

// The INT 1Eh vector points at the diskette parameter table in use; its byte 4 is the sectors per
// track.
void set_table_sectors(Machine& m, uint8_t sectors) {
    m.mem().write8(m.mem().linear(m.vector(0x1E)) + 4, sectors);
}

TEST(DisketteSideRecord, UnformattedTracksUntilFormattedThenThePlainImage) {
    testing::DisketteMachine dm;
    std::string image = dm.raw("a.img", 1474560);
    // Marks both heads of the 80 cylinders as unformatted in the side record, so reads find no
    // address mark although the image file has its full size.
    storage::make_unformatted(image, 80);
    dm.start(image);
    Machine& m = dm.m();
    take_change(m);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001}).ah(), 0x02) << "no address mark";
    EXPECT_EQ(m.mem().read8(0x490) & 0x10, 0) << "not established";
    // A read cannot settle the format while there is nothing to read, so 18h declares it before
    // formatting.
    ASSERT_EQ(int13(m, {0x18, 0, 0x4F12}).ah(), 0x00);
    format_track(m, 0, 0, 18);
    EXPECT_EQ(int13(m, {0x02, 18, 0x0001}).ah(), 0x00);
    EXPECT_EQ(int13(m, {0x02, 1, 0x0001, 1}).ah(), 0x02) << "head 1 still unformatted";
    EXPECT_TRUE(std::filesystem::exists(image + ".side"));
    // The side record is kept only while some track differs from a plain 1.44 MB one. Formatting
    // the whole diskette plainly, track 0 a second time, must remove the file.
    for (uint8_t c = 0; c < 80; ++c)
        for (uint8_t h = 0; h < 2; ++h) format_track(m, c, h, 18);
    EXPECT_FALSE(std::filesystem::exists(image + ".side")) << "nothing departs from the plain image";
}

TEST(DisketteSideRecord, NineSectorTracksOnAnHdDiskette) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    dm.start(image);
    Machine& m = dm.m();
    take_change(m);
    // The parameter table has to agree with the nine-sector track formatted next.
    set_table_sectors(m, 9);
    format_track(m, 3, 0, 9);
    EXPECT_EQ(int13(m, {0x02, 9, 0x0301}).ah(), 0x00);
    EXPECT_EQ(int13(m, {0x02, 1, 0x030A}).ah(), 0x04) << "sector 10 is gone";
    // The side record is opened directly to see what the format left on cylinder 3, head 0: nine
    // IDs where a plain track has 18.
    storage::DisketteSide side(image, 80);
    std::optional<storage::DisketteTrack> t = side.track(3, 0);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->formatted);
    EXPECT_EQ(t->ids.size(), 9u);
}

TEST(DisketteSideRecord, SectorsOutsideTheImageKeepWhatIsWrittenUntilTheTrackIsFormattedAgain) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    dm.start(image);
    Machine& m = dm.m();
    take_change(m);
    // Gives cylinder 5, head 1 only the IDs 21 to 24. The image has room for sectors 1 to 18 of a
    // track, so the data of these four must be kept in the side record.
    format_track(m, 5, 1, 4, 21);
    for (uint32_t i = 0; i < 1024; ++i) m.mem().write8(kBuffer.linear() + i, uint8_t(i * 3 + 1));
    // CL 16h is sector 22, so the 1024 bytes go to sectors 22 and 23; 21 and 24 keep the format
    // filler.
    ASSERT_EQ(int13(m, {0x03, 2, 0x0516, 1}).ah(), 0x00) << "sectors 22 and 23";
    // Clears the buffer so that the pattern still lying in it cannot pass for data read back.
    for (uint32_t i = 0; i < 2048; ++i) m.mem().write8(kBuffer.linear() + i, 0);
    Regs r = int13(m, {0x02, 4, 0x0515, 1});
    ASSERT_EQ(r.ah(), 0x00);
    for (uint32_t i = 0; i < 2048; ++i) {
        // Bytes 0-511 are sector 21 and 1536-2047 are sector 24, both filler. Between them the
        // pattern counts from its own start: byte 600 is 88 * 3 + 1 = 265, which wraps to 9.
        uint8_t want = i < 512 || i >= 1536 ? 0xF6 : uint8_t((i - 512) * 3 + 1);
        ASSERT_EQ(m.mem().read8(kBuffer.linear() + i), want)
            << "byte " << i << ": filler, then what was written";
    }
    EXPECT_EQ(int13(m, {0x02, 1, 0x0501, 1}).ah(), 0x04) << "the plain sector 1 has no ID on this track";
    std::vector<std::string> shown = storage::describe_diskette_side(image);
    // The search text stops after the first digit, so it would match any of the sectors 21 to 24.
    // A count of 2 shows that only the two written ones have data in the record.
    EXPECT_EQ(
        std::count_if(shown.begin(), shown.end(),
                      [](const std::string& l) { return l.find("data of ID 5/1/2") != std::string::npos; }),
        2);
    // The ID in braces is cylinder, head, sector and size code.
    EXPECT_TRUE(storage::DisketteSide(image, 80).sector(5, 1, {5, 1, 22, 2})) << "kept in the side record";

    // A sector written back as the filler needs no record; the track formatted plain drops the rest.
    for (uint32_t i = 0; i < 512; ++i) m.mem().write8(kBuffer.linear() + i, 0xF6);
    ASSERT_EQ(int13(m, {0x03, 1, 0x0516, 1}).ah(), 0x00);
    EXPECT_FALSE(storage::DisketteSide(image, 80).sector(5, 1, {5, 1, 22, 2}));
    format_track(m, 5, 1, 18);
    EXPECT_FALSE(std::filesystem::exists(image + ".side"));
    // CL 17h is sector 23, which had data before. The plain track has no such ID, so the read
    // fails with 04h.
    EXPECT_EQ(int13(m, {0x02, 1, 0x0517, 1}).ah(), 0x04);
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

TEST(DisketteSideRecord, AMediumFaultFiresItsCountThenHeals) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    // This fault is stored in the side record and travels with the diskette, not with the
    // machine's profile.
    storage::DisketteSide(image, 80).add_fault("chs 2 0 4 read unc times 2", 2);
    dm.start(image);
    Machine& m = dm.m();
    take_change(m);
    // Reading the whole track of cylinder 2 passes over sector 4, so each call meets the fault
    // once.
    EXPECT_EQ(int13(m, {0x02, 18, 0x0201}).ah(), 0x10);
    EXPECT_EQ(int13(m, {0x02, 18, 0x0201}).ah(), 0x10);
    EXPECT_EQ(int13(m, {0x02, 18, 0x0201}).ah(), 0x00) << "healed";
    // The record is opened afresh, which shows that the healing was written to the file and not
    // just kept in the running machine.
    EXPECT_TRUE(storage::DisketteSide(image, 80).faults()[0].healed);
}

}  // namespace
}  // namespace pcsim

namespace pcsim {
namespace {

// DOS writes a file on A:; INT 13h renames it in the root directory (sector 19 of a 1.44 MB
// diskette: cylinder 0, head 1, sector 2); DOS finds the new name, its cache dropped.
TEST(DisketteBios, DosSeesWhatInt13hRewrote) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    auto h = dos::create_file(m, "A:\\HELLO.TXT");
    ASSERT_TRUE(h.ok());
    const uint8_t text[] = "hello";
    dos::write_handle(m, h.value, text);
    dos::close_handle(m, h.value);
    // Looks the file up once more so that DOS has had reason to cache the directory before INT 13h
    // changes it.
    ASSERT_TRUE(dos::get_attributes(m, "A:\\HELLO.TXT").ok());
    // The DOS calls above leave the change for INT 13h pending, so it still has to be taken here.
    take_change(m);
    ASSERT_FALSE(int13(m, {0x02, 1, 0x0002, 1}).cf());
    // This points into the machine's own memory, so the edit below is in the buffer that the write
    // call sends back, with no copying.
    uint8_t* sector = m.mem().raw(kBuffer.linear(), 512).data();
    bool found = false;
    // A directory entry is 32 bytes, so the sector holds 512 / 32 = 16. Names are stored as 8 + 3
    // characters padded with blanks and without the dot, hence the 11 bytes compared.
    for (int e = 0; e < 16 && !found; ++e) {
        if (std::memcmp(sector + e * 32, "HELLO   TXT", 11) != 0) continue;
        std::memcpy(sector + e * 32, "WORLD   TXT", 11);
        found = true;
    }
    ASSERT_TRUE(found);
    ASSERT_FALSE(int13(m, {0x03, 1, 0x0002, 1}).cf());
    EXPECT_TRUE(dos::get_attributes(m, "A:\\WORLD.TXT").ok());
    EXPECT_FALSE(dos::get_attributes(m, "A:\\HELLO.TXT").ok());
}

}  // namespace
}  // namespace pcsim
