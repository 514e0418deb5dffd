// The 765 and the 8237 at the port level: phases and MSR, reset, refused commands, step interval
// and seek interrupt, ST3, DIR bit 7, rate 3 stalling, DMA transfers with TC, EN and overrun; the
// DMA pair's flip-flop, pages and high pages, terminal count and the 64 KB wrap.
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/diskette_test_support.hpp"
#include "platform/storage/block_device.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim {
namespace {

using testing::dma_channel2;
using testing::fdc_results;
using testing::fdc_send;
using testing::fdc_wait_irq;

// This address starts a 64 KB page, so the largest transfer made here, 4096 bytes, stays inside
// page 3. The wrap test uses an address of its own.
constexpr uint32_t kBuffer = 0x30000;

// Out of reset with drive A:'s motor on, the four reset senses taken, a 3 ms step rate.
void ready_drive_a(Machine& m, uint8_t rate = 0) {
    // Bit 2 of port 3F2h low holds the controller in reset. 1Ch then releases it with DMA and
    // interrupt enabled (bit 3), A:'s motor on (bit 4) and unit 0 selected, and the release raises
    // the interrupt awaited next.
    m.out8(0x3F2, 0x00);
    m.out8(0x3F2, 0x1C);
    ASSERT_TRUE(fdc_wait_irq(m));
    // Reset leaves one status pending per unit. Any left untaken would answer the first sense in
    // seek() in place of that seek's own status.
    for (int u = 0; u < 4; ++u) {
        ASSERT_TRUE(fdc_send(m, {0x08}));
        fdc_results(m);
    }
    m.out8(0x3F7, rate);
    // SPECIFY: the step rate nibble Dh means 16 - 13 = 3 ms at 500 kbps, and bit 0 of the last
    // byte stays clear to select DMA mode, which the data tests depend on.
    ASSERT_TRUE(fdc_send(m, {0x03, 0xDF, 0x02}));
}

// SEEK has no result phase, so the outcome is fetched with SENSE INTERRUPT STATUS: ST0, then the
// present cylinder. A seek that never interrupts gives an empty vector, which fails a caller's
// comparison with expected bytes.
std::vector<uint8_t> seek(Machine& m, uint8_t unit, uint8_t cylinder) {
    fdc_send(m, {0x0F, unit, cylinder});
    if (!fdc_wait_irq(m)) return {};
    fdc_send(m, {0x08});
    return fdc_results(m);
}

// Takes the reset statuses one at a time, without ready_drive_a, to check the MSR and each result
// byte. The motor stays off (0Ch), as the reset answers need no running drive.
TEST(Fdc765, ResetAnswersEachUnitThenInvalid) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    m.out8(0x3F2, 0x00);
    EXPECT_EQ(m.in8(0x3F4), 0x00) << "in reset";
    m.out8(0x3F2, 0x0C);
    EXPECT_EQ(m.in8(0x3F4), 0x80);
    ASSERT_TRUE(fdc_wait_irq(m));
    for (uint8_t u = 0; u < 4; ++u) {
        ASSERT_TRUE(fdc_send(m, {0x08}));
        // ST0 is C0h plus the unit, so the four senses give C0h, C1h, C2h and C3h, each with
        // cylinder 0.
        EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{uint8_t(0xC0 | u), 0x00}));
    }
    // With the four statuses used up nothing is pending, so a fifth sense is itself an invalid
    // command and answers 80h alone, with no cylinder byte.
    ASSERT_TRUE(fdc_send(m, {0x08}));
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x80}));
    // Not a command of this part: one result byte.
    ASSERT_TRUE(fdc_send(m, {0x10}));
    // D0h is request (80h), direction to the CPU (40h) and busy (10h): a result byte waits. Once
    // it is read, only the request bit remains.
    EXPECT_EQ(m.in8(0x3F4), 0xD0);
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x80}));
    EXPECT_EQ(m.in8(0x3F4), 0x80);
    EXPECT_EQ(m.in8(0x377), 0xFF) << "no second controller";
}

TEST(Fdc765, PhasesOfSpecifyAndSenseDriveStatus) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    ready_drive_a(m);
    // The bytes are written singly instead of through fdc_send, so that the MSR can be read in the
    // middle of the command.
    m.out8(0x3F5, 0x03);
    EXPECT_EQ(m.in8(0x3F4), 0x90) << "busy from the first byte";
    m.out8(0x3F5, 0xAF);
    m.out8(0x3F5, 0x02);
    EXPECT_EQ(m.in8(0x3F4), 0x80) << "no result phase";
    ASSERT_TRUE(fdc_send(m, {0x04, 0x00}));
    EXPECT_EQ(m.in8(0x3F4), 0xD0);
    // ST3 38h is ready (20h), TRACK 0 (10h) and two-sided (08h), with unit 0 and head 0 in the low
    // bits.
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x38})) << "ready, TRACK 0, two-sided";
    storage::set_write_protect(m, 0, true);
    ASSERT_TRUE(fdc_send(m, {0x04, 0x04}));
    // The same lines as before plus write protect (40h) and the head bit (04h): 38h + 40h + 04h =
    // 7Ch.
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x7C})) << "protected, head 1";
    // Drive B: is not selected: its lines do not reach the controller.
    ASSERT_TRUE(fdc_send(m, {0x04, 0x01}));
    // Only the ready bit (20h) and the unit number 1 remain; TRACK 0 and two-sided would come from
    // the drive.
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x21}));
}

TEST(Fdc765, SeekStepsOnePulsePerIntervalAndInterruptsOneIntervalAfter) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    ready_drive_a(m);  // SRT Dh: 3 ms at 500 kbps
    uint64_t t0 = m.now();
    ASSERT_TRUE(fdc_send(m, {0x0F, 0x00, 10}));
    EXPECT_EQ(m.in8(0x3F4), 0x81) << "drive 0 seeking, new commands taken";
    ASSERT_TRUE(fdc_wait_irq(m));
    uint64_t took = m.now() - t0;
    // Ten steps of 3 ms make 30 ms, and the interrupt follows one interval later, at 33 ms. The
    // upper bound leaves less than one further step, so an eleventh pulse would be caught.
    EXPECT_GE(took, 33 * kNsPerMs);
    EXPECT_LT(took, 35 * kNsPerMs);
    ASSERT_TRUE(fdc_send(m, {0x08}));
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x20, 10}));
    ASSERT_TRUE(fdc_send(m, {0x04, 0x00}));
    EXPECT_EQ(fdc_results(m)[0] & 0x10, 0) << "off TRACK 0";
    // At 250 kbps the same rate steps half as fast.
    m.out8(0x3F7, 2);
    t0 = m.now();
    EXPECT_EQ(seek(m, 0, 0), (std::vector<uint8_t>{0x20, 0}));
    // Back from cylinder 10 to 0 is ten steps and the closing interval, now 6 ms each: 11 * 6 = 66
    // ms.
    EXPECT_GE(m.now() - t0, 66 * kNsPerMs);
}

TEST(Fdc765, RecalibrateWithoutTrackZeroEndsWithEquipmentCheck) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    ready_drive_a(m);
    ASSERT_TRUE(fdc_send(m, {0x07, 0x02}));  // unit 2: no drive, no TRACK 0
    ASSERT_TRUE(fdc_wait_irq(m));
    ASSERT_TRUE(fdc_send(m, {0x08}));
    // ST0 72h is abnormal end (40h), seek end (20h), equipment check (10h) and unit 2. The
    // recalibrate of unit 0 that follows must end normally, so the failure may not carry over.
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x72, 0}));
    ASSERT_TRUE(fdc_send(m, {0x07, 0x00}));
    ASSERT_TRUE(fdc_wait_irq(m));
    ASSERT_TRUE(fdc_send(m, {0x08}));
    EXPECT_EQ(fdc_results(m), (std::vector<uint8_t>{0x20, 0}));
}

// The line is cleared by a step pulse, so each seek here names a cylinder other than the current
// one (0 to 1, 1 to 0, 0 to 1). A seek to the present cylinder would give no pulse and prove
// nothing.
TEST(Fdc765, ChangeLineFollowsMediaEventsUntilAStepWithAMediumIn) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    dm.start(image);
    Machine& m = dm.m();
    ready_drive_a(m);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0x80) << "set at power-on";
    // Bit 2 stays set in both writes, so the motor goes off and on without a reset and no new
    // reset statuses have to be taken.
    m.out8(0x3F2, 0x0C);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0) << "motor off: the drive's lines do not reach the controller";
    m.out8(0x3F2, 0x1C);
    seek(m, 0, 1);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0);
    storage::eject_media(m, 0);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0x80);
    seek(m, 0, 0);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0x80) << "no medium: the step leaves the line";
    ASSERT_TRUE(storage::insert_media(m, 0, image));
    seek(m, 0, 1);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0);
    storage::set_write_protect(m, 0, true);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0x80) << "the tab is a media event";
}

TEST(Fdc765, HostDirectoryMediumHasTheLinesButNoIndex) {
    testing::DisketteMachine dm;
    dm.start("");
    Machine& m = dm.m();
    ready_drive_a(m);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0x80);
    seek(m, 0, 1);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0);
    // 4Ah is READ ID with the MFM bit. It ends on finding an ID or on index pulses, and this
    // medium gives neither, so the controller stays busy (10h) with no request until the reset
    // below.
    ASSERT_TRUE(fdc_send(m, {0x4A, 0x00}));
    EXPECT_FALSE(fdc_wait_irq(m, 5000)) << "READ ID waits for an index that never comes";
    EXPECT_EQ(m.in8(0x3F4), 0x10);
    m.out8(0x3F2, 0x18);
    m.out8(0x3F2, 0x1C);
    EXPECT_TRUE(fdc_wait_irq(m)) << "a reset ends the wait";
}

// Drive A: is CMOS type 1 here, run at rate 2 (250 kbps). DIR bit 7 must read 0 both at power-on
// and after an eject, the two moments when the 1.44 MB drive shows it set.
TEST(Fdc765, TheThreeSixtyDriveHasNoChangeLine) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::k360), 1);
    Machine& m = dm.m();
    ready_drive_a(m, 2);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0);
    storage::eject_media(m, 0);
    EXPECT_EQ(m.in8(0x3F7) & 0x80, 0);
}

TEST(Fdc765, RateThreeStallsSeeksAndDataUntilAReset) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    ready_drive_a(m, 3);
    ASSERT_TRUE(fdc_send(m, {0x0F, 0x00, 5}));
    // At a working rate five steps and the closing interval would take 18 ms, so 3000 ms without
    // an interrupt means a stall and not a slow seek.
    EXPECT_FALSE(fdc_wait_irq(m, 3000));
    EXPECT_EQ(m.in8(0x3F4) & 0x01, 0x01) << "still seeking";
    // This call resets the controller before it writes rate 0, which drops the stalled seek. The
    // new seek then has to report cylinder 5.
    ready_drive_a(m, 0);
    EXPECT_EQ(seek(m, 0, 5), (std::vector<uint8_t>{0x20, 5}));
}

// One READ DATA command: the image and drive it runs on, the bytes it names and the status it must
// end with. The physical and the named cylinder are separate because a 40-track diskette in an
// 80-track drive has ID cylinder 1 at physical cylinder 2.
struct DataCase {
    const char* name;
    storage::DisketteSize size;
    int type;
    uint8_t rate;
    uint8_t cylinder;     // physical
    uint8_t id_cylinder;  // what the command names
    uint8_t sector, eot;
    uint32_t dma_bytes;       // 0: channel 2 masked
    std::vector<uint8_t> st;  // ST0 ST1 ST2 R
};

// Test names carry the case rather than its bytes.
void PrintTo(const DataCase& c, std::ostream* os) {
    *os << c.name;
}

class FdcReadData : public ::testing::TestWithParam<DataCase> {};

TEST_P(FdcReadData, ResultBytes) {
    const DataCase& c = GetParam();
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", c.size), c.type);
    Machine& m = dm.m();
    ready_drive_a(m, c.rate);
    // A fresh drive already stands at cylinder 0, so those cases need no seek.
    if (c.cylinder) seek(m, 0, c.cylinder);
    // For a count of 0, 06h in the mask register keeps channel 2 masked: the controller's data
    // requests go unanswered and the read ends in overrun.
    if (c.dma_bytes)
        dma_channel2(m, 0x44, kBuffer, c.dma_bytes);
    else
        m.out8(0x0A, 0x06);
    // 46h is READ DATA with the MFM bit, and size code 2 means 512-byte sectors. Head 0 is used
    // throughout.
    ASSERT_TRUE(fdc_send(m, {0x46, 0x00, c.id_cylinder, 0, c.sector, 2, c.eot, 0x1B, 0xFF}));
    EXPECT_EQ(m.in8(0x3F4), 0x10) << "execution";
    ASSERT_TRUE(fdc_wait_irq(m));
    std::vector<uint8_t> r = fdc_results(m);
    ASSERT_EQ(r.size(), 7u);
    // Bytes 0 to 2 are ST0 to ST2 and byte 5 is the sector number R; C, H and N are left out of
    // the comparison.
    EXPECT_EQ((std::vector<uint8_t>{r[0], r[1], r[2], r[5]}), c.st);
}

// R shows where a transfer stopped. 1024 bytes from sector 1 cover sectors 1 and 2: with EOT 18 R
// is 3, but with EOT 2 it wraps to 1. Asking for 4096 bytes with EOT 2 runs out of sectors before
// TC, which sets ST1 bit 7. ST1 04h means the ID was not found, and 01h that no address mark was
// seen, as with a density the rate cannot read or an odd cylinder of a 40-track diskette.
INSTANTIATE_TEST_SUITE_P(
    Cases, FdcReadData,
    ::testing::Values(
        DataCase{"TcAtTheLastSector", storage::DisketteSize::m1_44, 4, 0, 0, 0, 1, 2, 1024, {0x00, 0, 0, 1}},
        DataCase{"TcBeforeEot", storage::DisketteSize::m1_44, 4, 0, 0, 0, 1, 18, 1024, {0x00, 0, 0, 3}},
        DataCase{"EotWithoutTc", storage::DisketteSize::m1_44, 4, 0, 0, 0, 1, 2, 4096, {0x40, 0x80, 0, 1}},
        DataCase{
            "MaskedChannelOverruns", storage::DisketteSize::m1_44, 4, 0, 0, 0, 1, 1, 0, {0x40, 0x10, 0, 1}},
        DataCase{"NoSuchSector", storage::DisketteSize::m1_44, 4, 0, 0, 0, 19, 19, 512, {0x40, 0x04, 0, 19}},
        DataCase{"SectorZero", storage::DisketteSize::m1_44, 4, 0, 0, 0, 0, 1, 512, {0x40, 0x04, 0, 0}},
        DataCase{"WrongCylinder", storage::DisketteSize::m1_44, 4, 0, 3, 2, 1, 1, 512, {0x40, 0x04, 0x10, 1}},
        DataCase{"DoubleDensityAtHighRate",
                 storage::DisketteSize::k720,
                 4,
                 0,
                 0,
                 0,
                 1,
                 1,
                 512,
                 {0x40, 0x01, 0, 1}},
        DataCase{"DoubleDensityAt250", storage::DisketteSize::k720, 4, 2, 0, 0, 1, 1, 512, {0x00, 0, 0, 1}},
        DataCase{
            "ThreeSixtyIn1200At300", storage::DisketteSize::k360, 2, 1, 2, 1, 1, 1, 512, {0x00, 0, 0, 1}},
        DataCase{"ThreeSixtyIn1200OddCylinder",
                 storage::DisketteSize::k360,
                 2,
                 1,
                 1,
                 0,
                 1,
                 1,
                 512,
                 {0x40, 0x01, 0, 1}},
        DataCase{
            "HighDensityIn720Drive", storage::DisketteSize::m1_44, 3, 0, 0, 0, 1, 1, 512, {0x40, 0x01, 0, 1}},
        DataCase{
            "TwoPointEightyEight", storage::DisketteSize::m2_88, 4, 0, 0, 0, 1, 1, 512, {0x40, 0x01, 0, 1}}),
    [](const ::testing::TestParamInfo<DataCase>& i) { return std::string(i.param.name); });

TEST(Fdc765, ReadAndWriteMoveTheImageSectorsByDma) {
    testing::DisketteMachine dm;
    std::string image = dm.formatted("a.img", storage::DisketteSize::m1_44);
    dm.start(image);
    Machine& m = dm.m();
    ready_drive_a(m);
    for (uint32_t i = 0; i < 1024; ++i) m.mem().write8(kBuffer + i, uint8_t(i * 7));
    seek(m, 0, 5);
    dma_channel2(m, 0x48, kBuffer, 1024);
    // 45h is WRITE DATA with the MFM bit, and 04h selects head 1 of unit 0. Sectors 17 and 18 take
    // the 1024 bytes, so the transfer ends exactly at EOT.
    ASSERT_TRUE(fdc_send(m, {0x45, 0x04, 5, 1, 17, 2, 18, 0x1B, 0xFF}));
    ASSERT_TRUE(fdc_wait_irq(m));
    std::vector<uint8_t> r = fdc_results(m);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x04, 0, 0, 6, 1, 1, 2})) << "TC at the track's end: next cylinder";
    EXPECT_EQ(m.in8(0x08) & 0x04, 0x04) << "channel 2 reached terminal count";
    EXPECT_EQ(m.in8(0x08) & 0x04, 0) << "cleared by the read";
    storage::BlockDevice dev(*storage::drive_media(m, 0), m.dir());
    std::vector<uint8_t> got(1024);
    // Cylinder 5, head 1 is track 11, and sector 17 is the 17th of its 18: 11 * 18 + 16 = block
    // 214. Reading the image directly proves the write without relying on the controller's own
    // read.
    ASSERT_EQ(dev.read((5 * 2 + 1) * 18 + 16, got), storage::IoStatus::ok);
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(got[i], uint8_t(i * 7)) << i;
    // Read back elsewhere; READ ID finds the track's IDs.
    dma_channel2(m, 0x44, kBuffer + 0x1000, 512);
    ASSERT_TRUE(fdc_send(m, {0x46, 0x04, 5, 1, 18, 2, 18, 0x1B, 0xFF}));
    ASSERT_TRUE(fdc_wait_irq(m));
    fdc_results(m);
    // Sector 18 got the second 512 bytes of the pattern, hence the offset in the expected value.
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(m.mem().read8(kBuffer + 0x1000 + i), uint8_t((i + 512) * 7));
    ASSERT_TRUE(fdc_send(m, {0x4A, 0x04}));
    ASSERT_TRUE(fdc_wait_irq(m));
    r = fdc_results(m);
    EXPECT_EQ(r[0], 0x04);
    EXPECT_EQ(r[3], 5);
    EXPECT_EQ(r[4], 1);
    storage::set_write_protect(m, 0, true);
    dma_channel2(m, 0x48, kBuffer, 512);
    ASSERT_TRUE(fdc_send(m, {0x45, 0x00, 5, 0, 1, 2, 1, 0x1B, 0xFF}));
    ASSERT_TRUE(fdc_wait_irq(m));
    r = fdc_results(m);
    // ST0 40h is an abnormal end and ST1 02h is "not writable".
    EXPECT_EQ((std::vector<uint8_t>{r[0], r[1]}), (std::vector<uint8_t>{0x40, 0x02})) << "NW";
}

TEST(Dma8237, FlipFlopPagesAndHighPages) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    // Clearing the flip-flop makes the next byte the low one. Each pair of accesses brings it back
    // to low, so the reads further down need no second clear.
    m.out8(0x0C, 0);
    m.out8(0x02, 0x34);
    m.out8(0x02, 0x12);
    m.out8(0x03, 0xFF);  // the count shares the controller's flip-flop
    m.out8(0x03, 0x01);
    EXPECT_EQ(m.in8(0x02), 0x34);
    EXPECT_EQ(m.in8(0x02), 0x12);
    EXPECT_EQ(m.in8(0x03), 0xFF);
    EXPECT_EQ(m.in8(0x03), 0x01);
    m.out8(0xD8, 0);
    m.out8(0xC4, 0xAA);
    // Written between the two halves of C4h: if both controllers shared a flip-flop, BBh would
    // land in the wrong half.
    m.out8(0x04, 0x55);  // the first controller's flip-flop is its own
    m.out8(0xC4, 0xBB);
    EXPECT_EQ(m.in8(0xC4), 0xAA);
    EXPECT_EQ(m.in8(0xC4), 0xBB);
    for (uint16_t p : {0x81, 0x82, 0x83, 0x87, 0x89, 0x8A, 0x8B, 0x8F}) {
        m.out8(p, uint8_t(p ^ 0x5A));
        EXPECT_EQ(m.in8(p), uint8_t(p ^ 0x5A)) << std::hex << p;
    }
    m.out8(0x481, 0x01);
    EXPECT_EQ(m.in8(0x481), 0x01);
    // Writing the low page zeroes the high page, so a program that sets both has to write the low
    // one first.
    m.out8(0x81, 0x02);
    EXPECT_EQ(m.in8(0x481), 0x00) << "cleared by the low page";
}

TEST(Dma8237, TransfersWrapInTheirPageAndEndAtTerminalCount) {
    testing::DisketteMachine dm;
    dm.start(dm.formatted("a.img", storage::DisketteSize::m1_44));
    Machine& m = dm.m();
    ready_drive_a(m);
    // 512 bytes from 3:FF00 wrap to 3:0000 (the page register does not count).
    dma_channel2(m, 0x44, 0x3FF00, 512);
    ASSERT_TRUE(fdc_send(m, {0x46, 0x00, 0, 0, 1, 2, 1, 0x1B, 0xFF}));
    ASSERT_TRUE(fdc_wait_irq(m));
    fdc_results(m);
    storage::BlockDevice dev(*storage::drive_media(m, 0), m.dir());
    std::vector<uint8_t> boot(512);
    ASSERT_EQ(dev.read(0, boot), storage::IoStatus::ok);
    // The first 256 bytes fill 3FF00h to 3FFFFh and the rest start again at 30000h, so byte 510
    // lands at 30000h + (510 - 256) = 300FEh.
    EXPECT_EQ(m.mem().read8(0x3FF00), boot[0]);
    EXPECT_EQ(m.mem().read8(0x30000 + 0xFE), boot[510]);
    EXPECT_EQ(m.mem().read8(0x30000 + 0xFF), boot[511]);
    // Mode 44h has no auto-initialize bit, so terminal count masks the channel and each transfer
    // must be programmed afresh.
    EXPECT_EQ(m.in8(0x0F) & 0x04, 0x04) << "masked again after TC";
    // Verify: nothing reaches memory.
    m.mem().write8(0x50000, 0xEE);
    dma_channel2(m, 0x40, 0x50000, 512);
    ASSERT_TRUE(fdc_send(m, {0x46, 0x00, 0, 0, 1, 2, 1, 0x1B, 0xFF}));
    ASSERT_TRUE(fdc_wait_irq(m));
    // The read still ends normally, because a verify transfer counts down and signals TC like the
    // others; only the memory write is left out, and the EEh marker survives.
    EXPECT_EQ(fdc_results(m)[0], 0x00);
    EXPECT_EQ(m.mem().read8(0x50000), 0xEE);
}

}  // namespace
}  // namespace pcsim
