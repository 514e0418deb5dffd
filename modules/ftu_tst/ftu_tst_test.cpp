// ftu_tst: its tables, and headless runs on machines whose floppy tape holds a cartridge made for the
// test.
#include "modules/ftu_tst/ftu_tst.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "modules/ftu_tst/ftu_drv.hpp"
#include "modules/ftu_tst/ftu_logic.hpp"
#include "platform/devices/fdc765.hpp"
#include "platform/devices/floppy_tape.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "platform/storage/image_format.hpp"
#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;
namespace st = pcsim::storage;

// Checks the module at three depths. The table tests compare the pure functions with fixed rows.
// The driver tests call the driver and the tape layer in this process through DriverBench, which
// pairs a cartridge image with a test machine and resets the shared ftu() state. The run tests
// start the whole program through FtuTst and judge its exit code, output and log. Cartridge makes
// the image file, and its section text carries the path, with further keys or faults, into the
// machine's profile, so the image has to exist before the machine and outlast it.
const std::vector<std::string> kSubtests = {
    "SUBTEST_1", "SUBTEST_2", "SUBTEST_3",  "SUBTEST_4",  "SUBTEST_5",  "SUBTEST_6",  "SUBTEST_7",
    "SUBTEST_8", "SUBTEST_9", "SUBTEST_10", "SUBTEST_11", "SUBTEST_12", "SUBTEST_13", "SUBTEST_14"};

// The default profile with its [floppy_tape] replaced by `section` ("" for none).
std::string profile_with(const std::string& section) {
    // Cuts from the section's heading to the next blank line, so the default profile must contain
    // the section and end it with one. The replacement goes at the end, where its text can open
    // further tables, such as a fault.
    std::string p = virtual_profile();
    size_t at = p.find("[floppy_tape]");
    p.erase(at, p.find("\n\n", at) - at);
    return p + "\n" + section;
}

// Drive A: holds the diskette image `image` ("" keeps its host directory).
std::string with_diskette_a(std::string p, const std::string& image) {
    // 23 is the length of the text searched for: 7 characters up to the opening quote, 15 for the
    // path and 1 for the closing quote.
    if (!image.empty()) p.replace(p.find("dir = \"diskettes/setup\""), 23, "image = \"" + image + "\"");
    return p;
}

// A cartridge image in a scratch directory of its own. dir_ has its initializer in the class, so
// the directory exists by the time the constructor's body asks for path(). Tests open the same
// path again afterwards to see what the drive left on the tape.
class Cartridge {
  public:
    explicit Cartridge(st::CartridgeMake make = st::CartridgeMake::formatted, uint8_t byte56 = 0,
                       uint8_t code = 2, bool protect = false, bool read_only = false) {
        st::CartridgeImage::create(path(), st::CartridgeKind::dc2000, code, make, byte56, protect, read_only);
    }
    std::string path() const { return dir_.path() + "/ft0.tap"; }
    std::string section(const std::string& keys = "") const {
        // The keys come straight after the cartridge line, so they belong to this table until they
        // open another one.
        return "[floppy_tape]\ncartridge = \"" + path() + "\"\n" + keys;
    }

  private:
    pcsim::drives::ScratchDir dir_{"ftu-cartridge"};
};

TEST(FtuTables, ProfilesByCodeAndDoubling) {
    // The wanted profile lists tracks, segments, sectors, rate and factor. Doubling code 2 takes
    // the rate from 250 to 500 and the factor from 39 to 78, and brings the segment time from 730
    // down to 360; tracks, segments and sectors stay. Codes 5 and 9 share a profile, and so do 11
    // and 31.
    struct Row {
        int code;
        bool doubled;
        FtuProfile want;
        uint16_t segment_time;
    } rows[] = {
        {0, false, {8, 158, 8, 250, 39}, 320},   {1, true, {8, 158, 8, 500, 78}, 160},
        {2, false, {14, 85, 18, 250, 39}, 730},  {2, true, {14, 85, 18, 500, 78}, 360},
        {3, true, {12, 110, 18, 500, 50}, 360},  {4, false, {20, 124, 18, 500, 50}, 360},
        {5, false, {24, 164, 18, 500, 38}, 360}, {9, false, {24, 164, 18, 500, 38}, 360},
        {6, true, {32, 86, 32, 1000, 86}, 320},  {7, true, {14, 128, 18, 500, 78}, 360},
        {8, false, {20, 186, 18, 500, 50}, 360}, {10, true, {32, 130, 32, 1000, 86}, 320},
        {11, false, {32, 86, 32, 500, 43}, 650}, {31, true, {32, 86, 32, 500, 43}, 650},
    };
    for (const Row& r : rows) {
        FtuProfile p = ftu_profile(r.code, r.doubled);
        EXPECT_EQ(p.tracks, r.want.tracks) << r.code;
        EXPECT_EQ(p.segments, r.want.segments) << r.code;
        EXPECT_EQ(p.sectors, r.want.sectors) << r.code;
        EXPECT_EQ(p.rate, r.want.rate) << r.code << " " << r.doubled;
        EXPECT_EQ(p.factor, r.want.factor) << r.code << " " << r.doubled;
        EXPECT_EQ(ftu_segment_time(p), r.segment_time) << r.code << " " << r.doubled;
    }
}

TEST(FtuTables, ServoTimeByModelAndReportBit) {
    // The report bit matters for models 1, 3, 5 and 6: model 3 gives 540 with it and 370 without.
    // Model 2 gives 310 either way, and models 0, 4 and 9 hand back the 360 passed in as the
    // default.
    struct Row {
        int model;
        bool bit7;
        uint16_t want;
    } rows[] = {{6, true, 650},  {6, false, 440}, {5, true, 650},  {5, false, 440}, {3, true, 540},
                {3, false, 370}, {2, true, 310},  {2, false, 310}, {1, true, 650},  {1, false, 440},
                {0, true, 360},  {4, false, 360}, {9, true, 360}};
    for (const Row& r : rows)
        EXPECT_EQ(ftu_servo_time(r.model, r.bit7, 360), r.want) << r.model << " " << r.bit7;
}

TEST(FtuTables, HeaderByte56DecidesTheWrites) {
    // The top bit alone does not decide: 80h and C1h belong to a backup program, but FFh is
    // foreign.
    struct Row {
        uint8_t b;
        FtuHeaderUse want;
    } rows[] = {{0, FtuHeaderUse::free_tape},         {1, FtuHeaderUse::backup_program},
                {2, FtuHeaderUse::backup_program},    {3, FtuHeaderUse::foreign},
                {4, FtuHeaderUse::backup_program},    {5, FtuHeaderUse::foreign},
                {0x80, FtuHeaderUse::backup_program}, {0xC1, FtuHeaderUse::backup_program},
                {0xFF, FtuHeaderUse::foreign}};
    for (const Row& r : rows) EXPECT_EQ(ftu_header_use(r.b), r.want) << int(r.b);
}

TEST(FtuTables, ResultBytesToDriverCode) {
    // The rows fix the order in which the controller's status bits are judged. The last one has
    // end of cylinder (80h) and a CRC error (20h) together in ST1 and must give 17, not 12. A CRC
    // error gives 12 when ST2 marks the data field and 13 when it does not. An abnormal end with
    // no further bit set falls back to 4.
    struct Row {
        uint8_t st0, st1, st2;
        uint16_t code;
    } rows[] = {{0x03, 0x00, 0x00, 0},  {0x83, 0x00, 0x00, 4},  {0xC3, 0x00, 0x00, 4}, {0x43, 0x80, 0x00, 17},
                {0x43, 0x20, 0x20, 12}, {0x43, 0x20, 0x00, 13}, {0x43, 0x10, 0x00, 7}, {0x43, 0x04, 0x10, 15},
                {0x43, 0x04, 0x00, 14}, {0x43, 0x02, 0x00, 8},  {0x43, 0x01, 0x00, 9}, {0x43, 0x00, 0x01, 16},
                {0x43, 0x00, 0x00, 4},  {0x43, 0xA0, 0x20, 17}};
    for (const Row& r : rows)
        EXPECT_EQ(ftu_decode(r.st0, r.st1, r.st2), r.code)
            << int(r.st0) << " " << int(r.st1) << " " << int(r.st2);
}

TEST(FtuTables, StepCommandCylinderAndCountdown) {
    // The head steps up from cylinder 37 and down from 38, so the pulses go whichever way has
    // room: 37 + 31 is 68, while 38 - 5 is 33 and 70 - 35 is 35. The countdown doubles from 18 to
    // 36 ticks between 31 and 32 steps.
    struct Row {
        uint8_t pcn;
        int n;
        uint8_t cylinder;
        uint16_t ticks;
    } rows[] = {{0, 8, 8, 18}, {37, 31, 68, 18}, {37, 32, 69, 36}, {38, 5, 33, 18}, {70, 35, 35, 36}};
    for (const Row& r : rows) {
        FtuStep s = ftu_step(r.pcn, r.n);
        EXPECT_EQ(s.cylinder, r.cylinder) << int(r.pcn) << " " << r.n;
        EXPECT_EQ(s.ticks, r.ticks) << int(r.pcn) << " " << r.n;
    }
}

TEST(FtuTables, BufferBoundaryRateCodesAndCalibration) {
    // A buffer may end exactly at a 64 KB boundary but not cross it: 1F000h plus 1000h bytes has
    // its last byte at 1FFFFh, while one byte further on it reaches 20000h and gives 11.
    EXPECT_EQ(ftu_boundary(0x1F000, 0x1000), 0);
    EXPECT_EQ(ftu_boundary(0x1F001, 0x1000), 11);
    EXPECT_EQ(ftu_boundary(0x2FFFC, 4), 0);
    EXPECT_EQ(ftu_boundary(0x2FFFD, 4), 11);
    struct Rate {
        int kbps, code;
        uint8_t specify, specify_enhanced;
    } rates[] = {{1000, 3, 0xAF, 0x4F}, {500, 0, 0xAF, 0xAF}, {300, 1, 0xDF, 0xDF}, {250, 2, 0xDF, 0xDF}};
    for (const Rate& r : rates) {
        EXPECT_EQ(ftu_rate_code(r.kbps), r.code);
        EXPECT_EQ(ftu_specify_byte(r.code, false), r.specify);
        EXPECT_EQ(ftu_specify_byte(r.code, true), r.specify_enhanced);
    }
    // A rate outside the four above has no code and gives -1.
    EXPECT_EQ(ftu_rate_code(400), -1);
    EXPECT_EQ(ftu_per_ms(0, 55000), 1000u);
    // 11000 / 55 is 200, and two times 1191 is 2382; with 0 and 55000 the first part alone gives
    // 1000.
    EXPECT_EQ(ftu_per_ms(2, 11000), 200u + 2382u);
    // 1000 / 41 is 24 in whole numbers, plus 3.
    EXPECT_EQ(ftu_per_byte(1000), 27u);
}

// The driver in this process against the drive of a test machine.
class DriverBench {
  public:
    // cart_ is declared before tm_ because the machine's profile needs the image's path; for the
    // same reason the machine is destroyed first.
    explicit DriverBench(const std::string& keys = "", st::CartridgeMake make = st::CartridgeMake::formatted,
                         uint8_t code = 2, const std::string& diskette_a = "")
        : cart_(make, 0, code), tm_(with_diskette_a(profile_with(cart_.section(keys)), diskette_a)) {
        // The state is global to the process, so what an earlier test left in it would otherwise
        // carry over.
        ftu() = FtuState{};
        ftu_drv_init(0, 480, 6, 23);
        pcsim::doscall::Allocation a = pcsim::doscall::allocate(0x1000);
        // Rounds the segment up to a multiple of 1000h, so that the buffer starts on a 64 KB
        // boundary: 1234h becomes 2000h, linear address 20000h.
        buffer_ = {uint16_t((a.segment + 0x0FFF) & 0xF000), 0};
        // Above F000h the rounding wraps to 0; the segment as allocated is kept instead.
        if (buffer_.seg < a.segment) buffer_.seg = a.segment;
    }
    // Runs before the members are destroyed, so the driver closes while its machine still exists.
    ~DriverBench() { ftu_drv_close(); }
    bool wait_ready() {
        // Gives up after 2000 polls 50 ms apart, that is 100 seconds of the machine's time, so a
        // drive that stays busy cannot hang the test.
        for (int i = 0; i < 2000; ++i) {
            if (ftu_drv_status(3) == 1) return true;
            spend_time(pcsim::machine(), 50 * pcsim::kNsPerMs);
        }
        return false;
    }
    pcsim::FarPtr buffer() const { return buffer_; }
    const Cartridge& cartridge() const { return cart_; }
    pcsim::Machine& m() { return tm_.m(); }

  private:
    Cartridge cart_;
    pcsim::testing::TestMachine tm_;
    pcsim::FarPtr buffer_{};
};

// The drive as the machine models it.
pcsim::FloppyTape& drive(pcsim::Machine& m) {
    // The cast result is dereferenced unchecked, so the profile must put a floppy tape at unit 3
    // of the controller.
    return *dynamic_cast<pcsim::FloppyTape*>(m.find_device<pcsim::Fdc765>()->unit(3));
}

TEST(FtuDriver, AcknowledgedAndRefusedCommands) {
    DriverBench b;
    ASSERT_EQ(ftu_drv_reset_unit(3), 0);
    // The commands run in this order on one drive. 10 is acknowledged and 9 refused, which is how
    // a tape at BOT answers the two sensor questions.
    struct Case {
        int n;
        uint16_t want;
    } cases[] = {{8, 0}, {10, 0}, {9, 1}, {11, 0}, {18, 0}, {14, 1}};
    for (const Case& c : cases) EXPECT_EQ(ftu_drv_command(3, c.n), c.want) << c.n;
    EXPECT_EQ(ftu_drv_status(3), 1) << "ready";
    // Starts at 9 so that the 0 expected below proves the call stored an answer.
    uint8_t wp = 9;
    EXPECT_EQ(ftu_drv_write_protect(3, &wp), 0);
    EXPECT_EQ(wp, 0);
    EXPECT_EQ(ftu_drv_command(3, 16), 0) << "never waited for";
    EXPECT_EQ(ftu_drv_reset_unit(4), 1);
}

TEST(FtuDriver, EveryModelAndProfileCodeReadBack) {
    for (int model = 0; model < 7; ++model) {
        for (int code : {0, 2, 3, 4, 5, 7, 8, 10, 11}) {
            if (model != 6 && code != (model * 3) % 12)
                continue;  // every code on one model, every model once
            DriverBench b("model_code = " + std::to_string(model) + "\n", st::CartridgeMake::formatted,
                          uint8_t(code));
            ftu().unit = 3;
            ASSERT_EQ(ftu_drv_reset_unit(3), 0);
            // The ten-bit report carries the model in its low five bits and the profile code above
            // them: model 6 with code 11 is 6 + 11 * 32 = 358.
            EXPECT_EQ(ftu_report(12, 10), model | code << 5) << model << " " << code;
        }
    }
}

TEST(FtuDriver, DetectionWaitsOutABusyDrive) {
    // The busy times lie on both sides of what detection will wait for: a drive busy for 1 or 5
    // seconds is still found, and one busy for 25 seconds is given up.
    struct Case {
        int busy_s;
        bool found;
    } cases[] = {{1, true}, {5, true}, {25, false}};
    for (const Case& c : cases) {
        DriverBench b("[[faults.tape]]\ntape = \"floppy\"\nfault = \"drive any busy " +
                      std::to_string(c.busy_s) + "\"\n");
        // Measured on the machine's own clock, so the result does not depend on the speed of the
        // host.
        uint64_t start = b.m().now();
        EXPECT_EQ(ftu_detect(), c.found) << c.busy_s;
        uint64_t took_s = (b.m().now() - start) / pcsim::kNsPerSec;
        if (c.busy_s == 5) {
            EXPECT_GE(took_s, 5u) << "the long probe";
        }
        ftu_cleanup();
    }
}

TEST(FtuDriver, PositionsJustBeforeTheSegment) {
    // Tracks 2 and 3 run in opposite directions, and the starting points lie on both sides of
    // segment 40. From 10 the tape has to wind ahead, and from 60 it has to wind back, for an even
    // and for an odd track.
    for (int track : {2, 3}) {
        for (int from : {10, 60}) {
            DriverBench b;
            ASSERT_TRUE(ftu_detect());
            ASSERT_EQ(ftu_position(track, from), 0) << track << " from " << from;
            // Stops the tape so that the second call has to find its place from a standstill.
            ftu_stop();
            ASSERT_EQ(ftu_position(track, 40), 0) << track << " from " << from;
            uint16_t done = 0;
            // Reads without positioning again, so it succeeds only if ftu_position left segment 40
            // as the next one to reach the head.
            EXPECT_EQ(ftu_drv_read(3, ftu().b, 40, 1, 18, &done), 0) << track << " from " << from;
            EXPECT_EQ(done, 18);
            ftu_cleanup();
        }
    }
}

TEST(FtuDriver, CountsSegmentsWhileWinding) {
    DriverBench b;
    ASSERT_TRUE(ftu_detect());
    double before = drive(b.m()).position();
    ASSERT_EQ(ftu_drv_command(3, 5), 0);
    EXPECT_EQ(ftu_drv_pass_segments(3, 20, ftu_passing_time()), 0);
    double passed = drive(b.m()).position() - before;
    // The count is taken from a moving tape, so the 20 segments asked for are checked within a
    // margin of one below and three above.
    EXPECT_GE(passed, 19.0);
    EXPECT_LE(passed, 23.0);
    ftu_cleanup();
}

TEST(FtuDriver, HooksComeAndGoWithTheSelect) {
    pcsim::drives::ScratchDir images{"ftu-diskette"};
    std::string a = images.path() + "/a.img";
    st::create_diskette_image(a, st::DisketteSize::m1_44, "SCRATCH");
    DriverBench b("", st::CartridgeMake::formatted, 2, a);
    pcsim::Machine& m = b.m();
    // The diskette interrupt, the timer tick, the disk BIOS and the diskette BIOS behind it. Their
    // vectors and the interrupt mask are noted before the driver touches the unit, to be compared
    // once the transfer has ended.
    const uint8_t vectors[4] = {0x0E, 0x1C, 0x13, 0x40};
    pcsim::FarPtr before[4];
    for (int i = 0; i < 4; ++i) before[i] = m.vector(vectors[i]);
    uint8_t mask = pcsim::inb(0x21);
    pcsim::Regs hard;
    hard.set_ah(0x08);
    hard.set_dl(0x80);
    // The hard disk's answer without the driver's hooks, as the reference for the same call during
    // the transfer.
    pcsim::intr(0x13, hard);
    ASSERT_EQ(ftu_drv_command(3, 8), 0);
    ftu_drv_set_rate(3, 250, 39);
    ASSERT_EQ(ftu_drv_command(3, 20), 0);
    uint16_t done = 0;
    // Started but not awaited, so the calls below meet the driver's hooks while the unit is in
    // use.
    ASSERT_EQ(ftu_drv_read_start(3, b.buffer(), 0, 1, 18, &done), 0);
    // While the transfer holds the unit: diskette calls refused, a reset answered, hard disks passed on.
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_al(1);
    r.set_dl(0x00);
    pcsim::intr(0x13, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x01);
    r = {};
    r.set_ah(0x00);
    pcsim::intr(0x13, r);
    EXPECT_FALSE(r.cf());
    r = {};
    r.set_ah(0x08);
    // The diskette BIOS is also reachable directly at INT 40h, so the refusal has to hold there
    // too and not just at INT 13h.
    pcsim::intr(0x40, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x01);
    r = {};
    r.set_ah(0x08);
    r.set_dl(0x80);
    pcsim::intr(0x13, r);
    EXPECT_EQ(r.cf(), hard.cf()) << "the hard disk's parameters, as the BIOS gives them";
    EXPECT_EQ(r.ah(), hard.ah());
    // Ending the transfer is what takes the hooks out: the vectors and the mask are compared
    // before the driver is closed.
    EXPECT_EQ(ftu_drv_wait_end(3, &done), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.vector(vectors[i]), before[i]) << int(vectors[i]);
    EXPECT_EQ(pcsim::inb(0x21), mask);
    ftu_drv_close();
    for (int attempt = 0; attempt < 2; ++attempt) {  // the first may report the change line (06h)
        r = {};
        r.set_ah(0x02);
        r.set_al(1);
        r.set_cl(1);
        // One sector, cylinder 0, head 0, sector 1, is read to offset 0 of the bench's buffer,
        // which shows that the BIOS has the controller back.
        r.es = b.buffer().seg;
        pcsim::intr(0x13, r);
        if (!r.cf()) break;
    }
    EXPECT_FALSE(r.cf()) << "the BIOS reads A: again: status " << int(r.ah());
}

TEST(FtuDriver, IdentifiesTheMachineFromItsRom) {
    struct Case {
        const char* what;
        uint32_t at;
        const char* text;
        bool compaq, hp, force500, ccr65, no_rate_switch;
    } cases[] = {
        {"the maker's, version 1.10", 0, "", false, false, false, false, false},
        {"COMPAQ without a controller at 370h", 0xFFFEA, "COMPAQ", false, false, false, false, false},
        {"HP at 500 kbps", 0xF00F8, "HP\x05", false, true, true, false, false},
        {"the maker's, model byte 0", 0xFFFFE, "\0", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        DriverBench b;
        pcsim::Machine& m = b.m();
        // 0 marks the ROM left as it is. The other rows patch it and run the initialization again,
        // because the bench has already identified the machine from the unpatched ROM.
        if (c.at) {
            // The text "\0" has length 0, but its one zero byte has to be written, hence the
            // minimum of 1.
            for (size_t i = 0; i < std::max<size_t>(1, std::strlen(c.text)); ++i)
                m.mem().rom_write8(c.at + uint32_t(i), uint8_t(c.text[i]));
            ftu_drv_init(0, 480, 6, 23);
        }
        const FtuControllerInfo& info = ftu_drv_info();
        EXPECT_EQ(info.compaq, c.compaq) << c.what;
        EXPECT_EQ(info.hp, c.hp) << c.what;
        EXPECT_EQ(info.force500, c.force500) << c.what;
        EXPECT_EQ(info.ccr65, c.ccr65) << c.what;
        EXPECT_EQ(info.no_rate_switch, c.no_rate_switch) << c.what;
        EXPECT_FALSE(info.mbps) << c.what << ": a plain 765 stalls at 1 Mbps";
        EXPECT_FALSE(info.enhanced) << c.what;
        EXPECT_TRUE(info.version_refused || c.no_rate_switch || c.hp || c.compaq) << c.what;
        // The calibration is measured, so it gets a margin of 60 either way; the value per byte is
        // then derived exactly from whatever was measured, 27 for 1000.
        EXPECT_NEAR(double(info.per_ms), 1000.0, 60.0) << c.what << ": 25 MHz, 25 cycles a step";
        EXPECT_EQ(info.per_byte, info.per_ms / 41 + 3);
        EXPECT_EQ(info.dor, 0x3F2) << c.what;
    }
}

TEST(FtuDriver, AnMcaMachineSyncsToTheIndexAndProbesUnit1First) {
    DriverBench b;
    pcsim::Machine& m = b.m();
    // INT 15h C0h answers a model F8h table.
    pcsim::doscall::Allocation t = pcsim::doscall::allocate(1);
    // The first word is the length of what follows, 8, and the model byte F8h stands at offset 2.
    const uint8_t table[] = {8, 0, 0xF8, 0x00, 0x01, 0x70, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof table; ++i) pcsim::pokeb({t.segment, uint16_t(i)}, table[i]);
    pcsim::FarPtr old15 = m.vector(0x15);
    pcsim::FarPtr stub = m.make_stub(
        [seg = t.segment](pcsim::Regs& r, const pcsim::Chain& chain) {
            // Answers the one function the identification asks for and passes other INT 15h calls
            // to the old handler.
            if (r.ah() != 0xC0) return chain(r);
            r.es = seg;
            r.set_bx(0);
            r.set_ah(0);
            r.set_cf(false);
        },
        old15);
    m.set_vector(0x15, stub);
    // The stub is needed just while the driver identifies the machine. The old vector is back
    // before detection, which works from what the driver has stored.
    ftu_drv_init(0, 480, 6, 23);
    m.set_vector(0x15, old15);
    EXPECT_TRUE(ftu_drv_info().mca);
    EXPECT_TRUE(ftu_drv_info().index_sync) << "no tape adapter in the POS slots";
    EXPECT_FALSE(ftu_drv_info().ext_dma);
    EXPECT_TRUE(ftu_detect()) << "unit 3 after units 1 (nothing there)";
    // The search must not settle on a unit where no drive answers, so it has to end at 3.
    EXPECT_EQ(ftu().unit, 3);
    ftu_cleanup();
}

TEST(FtuDriver, TheMakersVersionTextMovesTheRateRegister) {
    DriverBench b;
    pcsim::Machine& m = b.m();
    // The ROM holds the offset of its version text at this address. The new text goes where that
    // points within segment F000h, without its terminating zero.
    uint16_t at = m.mem().read16(0xFC03C);
    const char text[] = "V 2.05";
    for (size_t i = 0; i < sizeof text - 1; ++i)
        m.mem().rom_write8(0xF0000 + at + uint32_t(i), uint8_t(text[i]));
    // The version is looked at during initialization, so it has to run again after the patch. With
    // the ROM left alone, the identification test above expects ccr65 to be false.
    ftu_drv_init(0, 480, 6, 23);
    EXPECT_TRUE(ftu_drv_info().ccr65);
}

TEST(FtuDriver, TheOperationsTheModuleLeavesAlone) {
    // A tape with servo but no format, so that a formatted segment found later must come from the
    // format call below.
    DriverBench b("", st::CartridgeMake::servo);
    EXPECT_EQ(ftu_drv_check_unit(3), 0) << "past the BIOS's two drives";
    EXPECT_EQ(ftu_drv_check_unit(1), 1);
    EXPECT_EQ(ftu_drv_set_dma_channel(4), 1);
    // Channel 3 moves the page port to 82h. Channel 2 is set again afterwards, and the format
    // below runs on it.
    EXPECT_EQ(ftu_drv_set_dma_channel(3), 0);
    EXPECT_EQ(ftu_drv_info().page_port, 0x82);
    EXPECT_EQ(ftu_drv_set_dma_channel(2), 0);
    EXPECT_EQ(ftu_drv_recalibrate(0), 0);
    EXPECT_EQ(ftu_drv_set_base(0x3F0), 0);
    EXPECT_EQ(ftu_drv_info().msr, 0x3F4);
    ASSERT_EQ(ftu_drv_command(3, 8), 0) << "the controller works on";
    ftu_drv_set_rate(3, 250, 39);
    ASSERT_EQ(ftu_drv_command(3, 16), 0);
    // Puts the head on track 2, where the image is examined at the end.
    ASSERT_EQ(ftu_drv_command(3, 22), 0);
    uint16_t done = 0;
    // Checks the buffer before the format, the order ftu_format_track also keeps.
    EXPECT_EQ(ftu_drv_check_format_buffer(b.buffer(), 18, 0x6D), 0);
    EXPECT_EQ(ftu_drv_format(3, b.buffer(), 0, 1, 18, 0x36, &done), 0);
    EXPECT_EQ(done, 18);
    // The image is opened afresh from its file: segment 0 of track 2 is formatted and segment 1 is
    // not, so the call did one segment and stopped.
    st::CartridgeImage img(b.cartridge().path());
    EXPECT_TRUE(img.formatted(2, 0));
    EXPECT_FALSE(img.formatted(2, 1));
}

TEST(FtuDriver, WritesATrackInStride) {
    DriverBench b;
    ASSERT_EQ(ftu_drv_reset_unit(3), 0);
    ASSERT_EQ(ftu_drv_command(3, 8), 0);
    ftu_drv_set_rate(3, 250, 39);
    // An even track starts at BOT, so the tape winds there and the drive must be ready before the
    // head goes to track 2.
    ASSERT_EQ(ftu_drv_command(3, 6), 0);
    b.wait_ready();
    ASSERT_EQ(ftu_drv_command(3, 22), 0);
    // Four segments go out back to back with no positioning between them. Each start has to come
    // before its segment reaches the head, and each wait has to report the 18 sectors written.
    for (int s = 0; s < 4; ++s) {
        uint16_t done = 0;
        EXPECT_EQ(ftu_drv_write_start(3, b.buffer(), uint16_t(s), 1, 18, &done), 0) << s;
        EXPECT_EQ(ftu_drv_wait_end(3, &done), 0) << s;
        EXPECT_EQ(done, 18);
    }
    st::CartridgeImage img(b.cartridge().path());
    EXPECT_TRUE(img.formatted(2, 3));
}

// Runs the real executable on a machine made from the given profile. The prefix and the subtest
// names match the environment variables that switch the subtests, such as FTU_SUBTEST_SUBTEST_12.
class FtuTst : public tfwtest::ModuleRun {
  public:
    explicit FtuTst(const std::string& p)
        : ModuleRun(FTU_TST_EXE, "FTU_TST.EXE", "FTU_SUBTEST_", kSubtests, p) {}
};

TEST(FtuRun, ConfigurationLine) {
    Cartridge c;
    {
        FtuTst t(profile_with(c.section()));
        tfwtest::ModuleOutcome r = t.run({"/c"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "FTU Y");
    }
    {
        // Without the section the machine has no floppy tape. The configuration line then answers
        // N, and a batch run ends with 2 and a log entry, which differs from the 1 of a failed
        // subtest.
        FtuTst t(profile_with(""));
        EXPECT_EQ(t.run({"/c"}).out, "FTU N");
        tfwtest::ModuleOutcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.log.find("FTU not configured"), std::string::npos) << r.log;
    }
}

TEST(FtuRun, DefaultNonInteractiveRunPasses) {
    Cartridge c;
    FtuTst t(profile_with(c.section()));
    tfwtest::ModuleOutcome r = t.run({"/n"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.log;
    // "^S" appears in the log with an error record, so its absence shows that nothing was
    // reported.
    EXPECT_EQ(r.log.find("^S"), std::string::npos) << r.log;
}

TEST(FtuRun, CartridgesAndFaultsReachTheirRecords) {
    const std::string floppy_fault = "[[faults.tape]]\ntape = \"floppy\"\nfault = \"drive any ";
    // Each row prepares a cartridge and a drive, picks subtests and names the line expected in the
    // log. The exit code is 0 for a pass, 1 for a failed subtest and 2 when the module finds no
    // drive, as with the mute one. The ejected row needs three Enters because ask_until puts its
    // question three times before it gives up.
    struct Case {
        const char* what;
        st::CartridgeMake make;
        uint8_t byte56;
        bool protect, read_only;
        std::string keys;  // after [floppy_tape]'s cartridge
        std::initializer_list<const char*> subtests;
        const char* script;
        const char* bad_sector;
        int exit_code;
        const char* logged;  // "" for a run with no record
    } cases[] = {
        {"ejected",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         "",
         {"SUBTEST_2"},
         "Enter Enter Enter",
         "",
         1,
         "Cartridge is not present"},
        {"protected",
         st::CartridgeMake::formatted,
         0,
         true,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Cannot test write, cartridge is write protected"},
        {"read-only 10",
         st::CartridgeMake::formatted,
         0,
         false,
         true,
         "",
         {"SUBTEST_10"},
         "",
         "",
         1,
         "Cannot test write, read only. Insert formatted scratch tape"},
        {"read-only 12",
         st::CartridgeMake::formatted,
         0,
         false,
         true,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Cannot write track, low data rate - read only"},
        {"no servo 3",
         st::CartridgeMake::blank,
         0,
         false,
         false,
         "",
         {"SUBTEST_3"},
         "",
         "",
         1,
         "Tape is not servo written"},
        {"no servo 12",
         st::CartridgeMake::blank,
         0,
         false,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Tape has no servo - cannot test read/write"},
        {"servo only 3",
         st::CartridgeMake::servo,
         0,
         false,
         false,
         "",
         {"SUBTEST_3"},
         "",
         "",
         1,
         "Tape is servo written but not formatted"},
        {"servo only 12",
         st::CartridgeMake::servo,
         0,
         false,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Tape not formatted cannot test read/write"},
        {"foreign 12",
         st::CartridgeMake::formatted,
         3,
         false,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Cannot write track - tape does not have Irwin format"},
        {"backup 12",
         st::CartridgeMake::formatted,
         1,
         false,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "",
         1,
         "Cannot write track - tape used by backup program"},
        {"backup 11",
         st::CartridgeMake::formatted,
         0x80,
         false,
         false,
         "",
         {"SUBTEST_11"},
         "",
         "",
         1,
         "Cannot test write - tape used by backup program"},
        {"backup 13",
         st::CartridgeMake::formatted,
         4,
         false,
         false,
         "",
         {"SUBTEST_13"},
         "",
         "",
         1,
         "Cannot test write - tape used by backup program"},
        {"bad sector",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         "",
         {"SUBTEST_12"},
         "",
         "track 2 segment 10 sector 3 crc",
         1,
         "Read track failed"},
        {"header unreadable",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         "",
         {"SUBTEST_8"},
         "",
         "segment 0 sector 2 nodam",
         1,
         "Read error"},
        {"busy 5 s",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "busy 5\"\n",
         {"SUBTEST_1"},
         "",
         "",
         0,
         ""},
        {"mute",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "mute\"\n",
         {"SUBTEST_1"},
         "",
         "",
         2,
         "FTU not configured"},
        {"EOT dead",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "eot_dead\"\n",
         {"SUBTEST_6"},
         "",
         "",
         1,
         "EOT sensor failure"},
        {"BOT dead",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "bot_dead\"\n",
         {"SUBTEST_7"},
         "",
         "",
         1,
         "BOT sensor failure"},
        {"12 refused",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "refuse 12\"\n",
         {"SUBTEST_4"},
         "",
         "",
         1,
         "Head is not track following"},
        {"7 refused",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "refuse 7\"\n",
         {"SUBTEST_1", "SUBTEST_8"},
         "",
         "",
         0,
         ""},
        {"profile 31 first",
         st::CartridgeMake::formatted,
         0,
         false,
         false,
         floppy_fault + "profile31\"\n",
         {"SUBTEST_5"},
         "",
         "",
         0,
         ""},
        {"31 refused",
         st::CartridgeMake::blank,
         0,
         false,
         false,
         floppy_fault + "refuse 31\"\n",
         {"SUBTEST_14"},
         "Enter",
         "",
         1,
         "Servo write terminated abnormally"},
        {"servo write too long",
         st::CartridgeMake::blank,
         0,
         false,
         false,
         floppy_fault + "servo 900\"\n",
         {"SUBTEST_14"},
         "Enter",
         "",
         1,
         "Servo write terminated abnormally"},
    };
    for (const Case& c : cases) {
        Cartridge cart(c.make, c.byte56, 2, c.protect, c.read_only);
        // Faults are added to the image file before the machine is built; an empty text means a
        // sound tape.
        if (*c.bad_sector) st::CartridgeImage(cart.path()).add_fault(c.bad_sector);
        // Ejection is not something the constructor can make, so this row is recognised by its
        // name.
        if (std::string(c.what) == "ejected") st::CartridgeImage(cart.path()).set_present(false);
        FtuTst t(profile_with(cart.section() + c.keys));
        // Leaves the other subtests out, so that the record found below comes from the ones named
        // in the row.
        t.only(c.subtests);
        tfwtest::ModuleOutcome r = t.run({"/n"}, c.script);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.log;
        if (*c.logged) {
            // The line breaks on both sides demand the whole line: "Read error" cannot be found
            // inside a longer message.
            EXPECT_NE(r.log.find(std::string("\r\n") + c.logged + "\r\n"), std::string::npos)
                << c.what << "\n"
                << r.log;
        } else {
            EXPECT_EQ(r.log.find("^S"), std::string::npos) << c.what << "\n" << r.log;
        }
    }
}

TEST(FtuRun, ServoWriteAfterABulkErase) {
    Cartridge cart;
    FtuTst t(profile_with(cart.section()));
    // The tape starts out formatted, so the question in ftu_servo_write's loop comes up and has to
    // be answered after the erase.
    t.only({"SUBTEST_14"});
    // Enter to the six minutes' notice; at the servo-written tape's question the tape is bulk-erased.
    tfwtest::ModuleOutcome r = t.run({"/n"}, "Enter erase FTAPE: Enter");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_FALSE(r.script_out);
    st::CartridgeImage img(cart.path());
    EXPECT_TRUE(img.servo(0));
    // Tracks 0 and 13 are the first and last of this 14-track tape, and segment 84 is the last of
    // its 85.
    EXPECT_TRUE(img.servo(13));
    EXPECT_TRUE(img.formatted(0, 84)) << "track 0 formatted";
    // The servo write covers the tape, but the format after it stops at track 0.
    EXPECT_FALSE(img.formatted(1, 0));
}

}  // namespace
