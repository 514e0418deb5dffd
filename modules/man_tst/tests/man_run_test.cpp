// Whole runs of MAN_TST.EXE on test machines in virtual time: the command line, the subtests on a
// healthy machine, and one planted fault per row giving its error-log record and exit code 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devices/sysboard.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/image_format.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tminfo.hpp"

namespace {

const char* const kSubtests[] = {"CPU",    "ROM",     "PIC",   "FAILSAFE", "TIMER",  "DMA",
                                 "DMAFUN", "REFRESH", "CMOS",  "CLOCKCAL", "CONFIG", "SRAM",
                                 "PORTS",  "SPEAKER", "CACHE", "CPR"};

struct ManResult {
    pcsim::dos::ExecResult result;
    bool script_out = false;  // the key script ran out while the module waited: the screen stays
    std::string out, err, log;
};

class ManRun {
  public:
    explicit ManRun(const std::string& faults = "", const std::string& from = "", const std::string& to = "")
        : dm_(profile(faults, from, to)) {
        std::filesystem::copy_file(MAN_TST_EXE, dm_.drive_b() + "/MAN_TST.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }

    // Only the named subtests run (an empty list: the module's defaults). An error waits for its
    // box's key only under on_error "wait" in an interactive run.
    ManResult run(const std::vector<std::string>& args, const std::vector<std::string>& only = {},
                  const char* script = "pause 3600s", const char* on_error = "continue") {
        if (!only.empty()) {
            for (const char* s : kSubtests) {
                bool on = std::find(only.begin(), only.end(), s) != only.end();
                tfwtest::set_env(m(), std::string("MAN_SUBTEST_") + s, on ? "Y" : "N");
            }
        }
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", on_error);
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        tfwtest::keys(m(), script);
        struct ScriptOut {};
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        ManResult r;
        {
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            tfwtest::Redirect err(m(), 2, "B:\\ERR.TXT");
            try {
                r.result = pcsim::dos::exec(m(), "B:\\MAN_TST.EXE", args);
            } catch (const ScriptOut&) {
                r.script_out = true;
            }
            r.out = out.text();
            r.err = err.text();
        }
        m().set_terminate_handler(nullptr);
        r.log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
        (void)pcsim::dos::delete_file(m(), "B:\\ERROR.LOG");
        return r;
    }
    // A formatted 1.44 MB diskette in A:, for DMAFUN.
    void insert_diskette() {
        std::string image = images_ / "a.img";
        pcsim::storage::create_diskette_image(image, pcsim::storage::DisketteSize::m1_44, "DMAFUN");
        std::string error;
        ASSERT_TRUE(pcsim::storage::insert_media(m(), 0, image, &error)) << error;
    }
    std::string screen_row(int row) { return tfwtest::row(m(), row); }

  private:
    static std::string profile(const std::string& faults, const std::string& from, const std::string& to) {
        std::string p = pcsim::testing::virtual_profile(from, to);
        if (!faults.empty()) p += "\n[faults]\n" + faults + "\n";
        return p;
    }
    tfwtest::DosMachine dm_;
    pcsim::drives::ScratchDir images_{"man-diskette"};
};

TEST(ManTst, ConfigurationLineAndDeviceName) {
    ManRun mr;
    ManResult c = mr.run({"/c"});
    EXPECT_EQ(c.result.exit_code, 0);
    EXPECT_EQ(c.out, "MAN Y\r\n");
    ManResult v = mr.run({"/v"});
    EXPECT_NE(v.out.find("MAN_TST 1.15 02/06/91"), std::string::npos) << v.out;

    // /m appends the board to the test manager's table behind vector 61h.
    pcsim::Machine& m = mr.m();
    auto block = pcsim::dos::allocate_memory(m, (sizeof(info_block) + 15) / 16);
    ASSERT_EQ(block.error, pcsim::dos::MemError::none);
    pcsim::FarPtr table{block.segment, 0};
    info_block b{};
    b.signature1 = kInfoSignature1;
    b.signature2 = kInfoSignature2;
    pcsim::dos::store(m, table, b);
    pcsim::FarPtr kept = m.vector(kInfoVector);
    m.set_vector(kInfoVector, table);
    EXPECT_EQ(mr.run({"/m"}).result.exit_code, 0);
    m.set_vector(kInfoVector, kept);
    b = pcsim::dos::load<info_block>(m, table);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.entry[0].unit, 1);
    EXPECT_EQ(b.entry[0].present, 1);
    EXPECT_STREQ(b.entry[0].text, "Main Board");
}

TEST(ManTst, HealthySubtestsPassAndPutTheBoardBack) {
    ManRun mr;
    pcsim::Machine& m = mr.m();
    uint8_t c00 = pcsim::inb(0xC00), c01 = pcsim::inb(0xC01), mask21 = pcsim::inb(0x21);
    ManResult r = mr.run({"/n"}, {"CPU", "ROM", "PIC", "FAILSAFE", "TIMER", "DMA", "REFRESH", "CMOS",
                                  "CLOCKCAL", "PORTS", "SPEAKER", "CPR"});
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_EQ(r.log, "<missing>");
    EXPECT_EQ(pcsim::inb(0xC00), c00);
    EXPECT_EQ(pcsim::inb(0xC01), c01);
    EXPECT_EQ(pcsim::inb(0x21), mask21);
    EXPECT_FALSE(m.core().cpu.slowed);
}

struct FaultRow {
    const char* faults;  // [faults] lines, or a profile change "from=>to"
    const char* subtest;
    int error;
    const char* text;
};

// Test names carry the row: its subtest, error and faults on one line, without quotes.
void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.subtest << ' ' << row.error;
    if (*row.faults) *os << ' ';
    for (const char* c = row.faults; *c; ++c) {
        if (*c == '\n')
            *os << ", ";
        else if (*c != '"' && *c != ' ')
            *os << *c;
    }
}

class ManFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ManFault, GivesItsErrorRecordAndExitCodeOne) {
    const FaultRow& row = GetParam();
    std::string f = row.faults;
    size_t arrow = f.find("=>");
    ManRun mr = arrow == std::string::npos ? ManRun(f) : ManRun("", f.substr(0, arrow), f.substr(arrow + 2));
    ManResult r = mr.run({"/n"}, {row.subtest});
    EXPECT_EQ(r.result.exit_code, 1) << row.faults;
    char number[8];
    std::snprintf(number, sizeof number, "|%02d\r\n", row.error);
    EXPECT_NE(r.log.find(number), std::string::npos) << row.faults << "\n" << r.log;
    EXPECT_NE(r.log.find(row.text), std::string::npos) << row.faults << "\n" << r.log;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManFault,
    ::testing::Values(
        FaultRow{"cpu_stuck = { register = \"BX\", bit = 3, value = 1 }", "CPU", 1, "CPU ERROR"},
        FaultRow{"cpu_stuck = { register = \"FLAGS\", bit = 0, value = 0 }", "CPU", 1, "CPU ERROR"},
        FaultRow{"cpu_stuck = { register = \"EDI\", bit = 20, value = 1 }", "CPU", 2, "CPU ERROR"},
        FaultRow{"cpu_stuck = { register = \"GS\", bit = 4, value = 0 }", "CPU", 2, "CPU ERROR"},
        FaultRow{"rom_byte = { address = 0xF1234, xor = 0x01 }", "ROM", 3, "BIOS ROM CHECKSUM ERROR"},
        FaultRow{"rom_byte = { address = 0xE0010, xor = 0x80 }", "ROM", 4, "ABIOS CHECKSUM ERROR"},
        FaultRow{"pic_mask_stuck = { port = 0x21, bit = 4, value = 0 }", "PIC", 6,
                 "PIC 1 DATA PATH ERROR: DATA WAS 0  S/B 10"},
        FaultRow{"pic_mask_stuck = { port = 0xA1, bit = 1, value = 1 }", "PIC", 7,
                 "PIC #2 DATA PATH ERROR: DATA WAS 3  S/B 1"},
        FaultRow{"refresh_period_us = 25", "REFRESH", 16, "REFRESH DETECT ERROR"},
        FaultRow{"refresh_dead = true", "REFRESH", 16, "REFRESH DETECT ERROR"},
        FaultRow{"cmos_stuck = { register = 0x20, bit = 0, value = 1 }", "CMOS", 17,
                 "CMOS RAM ERROR:  DATA WAS 21  S/B 20"},
        FaultRow{"port61_stuck = { bit = 1, value = 0 }", "PORTS", 22,
                 "PORT B DATA PATH ERROR: DATA WAS 8  S/B a"},
        FaultRow{"a20 = \"stuck_on\"", "PORTS", 23, "NO WRAP AROUND ON A20 LINE"},
        FaultRow{"a20 = \"stuck_off\"", "PORTS", 24, "FALSE WRAP ON A20 LINE"},
        FaultRow{"pit_counter2_stuck = { bit = 5, value = 1 }", "SPEAKER", 27,
                 "TIMER #2 at Port 42 Data Was 20  S/B 0"},
        FaultRow{"failsafe = \"no_nmi\"", "FAILSAFE", 8, "FAILSAFE TIMER INTERRUPT DID NOT OCCUR"},
        FaultRow{"failsafe = \"double_clock\"", "FAILSAFE", 9, "FAILSAFE TIMER ERROR"},
        FaultRow{"board_fixed = \"lpt\"", "PORTS", 25, " Data Was ff  S/B 0 at port 278"},
        FaultRow{"board_c03_stuck = { bit = 2, value = 0 }", "PORTS", 25, " Data Was 0  S/B 4 at port c03"},
        FaultRow{"board_speed_dead = true", "PORTS", 26, " Slow Down Error"},
        FaultRow{"x87 = true=>x87 = false", "CPR", 30, "Functional test error."},
        FaultRow{"x87 = \"wrong_result\"", "CPR", 31, "Math test error."},
        FaultRow{"x87 = \"no_irq13\"", "CPR", 32, "Interrupt test error."},
        FaultRow{"x87 = \"irq13_always\"", "CPR", 32, "Interrupt test error."},
        FaultRow{"rtc = \"periodic_dead\"", "PIC", 5, "PIC FUNCTIONAL ERROR"},
        FaultRow{"rtc = \"irq8_lost\"", "PIC", 5, "PIC FUNCTIONAL ERROR"},
        FaultRow{"rtc = \"periodic_dead\"", "TIMER", 10, "RTC ERROR"},
        FaultRow{"rtc = \"irq8_lost\"", "TIMER", 10, "RTC ERROR"},
        FaultRow{"rtc = \"seconds_fast\"", "CLOCKCAL", 18, "Read 2 hr. 0 min. 4 sec."},
        FaultRow{"rtc = \"no_hour_carry\"", "CLOCKCAL", 18, "Read 1 hr. 0 min. 1 sec."},
        FaultRow{"pit_clock_percent = 3", "TIMER", 11, "SYSTEM TIMER ERROR"},
        FaultRow{"pit_clock_percent = -3", "TIMER", 11, "SYSTEM TIMER ERROR"}));

TEST(ManTst, SlowedBoardHidesRefreshAndConfig) {
    ManRun mr("", "c00 = 0x01", "c00 = 0x21");
    ManResult r = mr.run({"/n"}, {"CPU", "REFRESH", "CONFIG"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_NE(r.err.find("CPU Passed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Refresh"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Configuration"), std::string::npos) << r.err;
}

TEST(ManTst, DmaFunctionWithoutADisketteIsAborted) {
    ManRun mr;
    uint64_t from = mr.m().trace().total();
    ManResult r = mr.run({"/n"}, {"DMAFUN"});
    int reads = 0;
    for (const pcsim::TraceEntry& e : mr.m().trace().since(from))
        reads += e.kind == uint8_t(pcsim::TraceKind::interrupt) && e.port == 0x13 && e.value == 0x0202;
    EXPECT_EQ(reads, 3) << "three tries of the two sectors";
    EXPECT_EQ(r.result.exit_code, 1) << r.log;  // the run of an aborted subtest fails
    EXPECT_NE(r.err.find("DMA Function Aborted"), std::string::npos) << r.err;
    EXPECT_EQ(r.log, "<missing>");
}

// With a 1.44 MB diskette in A:, the 765 reads its boot sector into every megabyte by DMA.
TEST(ManTst, DmaFunctionReadsTheDisketteIntoEveryMegabyte) {
    ManRun mr;
    mr.insert_diskette();
    pcsim::Machine& m = mr.m();
    uint8_t before = m.mem().read8(0x300000);
    ManResult r = mr.run({"/n"}, {"DMAFUN"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.err;
    EXPECT_NE(r.err.find("DMA Function Passed"), std::string::npos) << r.err;
    EXPECT_EQ(m.mem().read8(0x300000), before) << "each megabyte's bytes put back";
}

// The DMA's faults (the diskette stack's [[faults.diskette]] at dma) reach errors 12 to 15.
TEST(ManTst, DmaFaultsReachTheirErrors) {
    struct Case {
        const char* fault;
        const char* subtest;
        int error;
    } cases[] = {
        {"dma any stuck 2 3 1", "DMA", 12},
        {"dma any stuck C4 0 0", "DMA", 13},
        {"dma any stuck 83 5 1", "DMA", 14},
        {"dma any corrupt 10 FF times 1", "DMAFUN", 15},  // the reference read
    };
    for (const Case& c : cases) {
        ManRun mr("", "[[drive]]\nletter = \"A\"",
                  std::string("[[faults.diskette]]\nunit = 0\nfault = \"") + c.fault +
                      "\"\n\n[[drive]]\nletter = \"A\"");
        mr.insert_diskette();
        ManResult r = mr.run({"/n"}, {c.subtest});
        EXPECT_EQ(r.result.exit_code, 1) << c.fault << r.err;
        EXPECT_NE(r.log.find("|" + std::to_string(c.error) + "\r\n"), std::string::npos) << c.fault << "\n"
                                                                                         << r.log;
    }
}

}  // namespace

namespace {

uint8_t cmos_read(uint8_t reg) {
    pcsim::outb(0x70, reg);
    return pcsim::inb(0x71);
}

uint8_t from_bcd(uint8_t v) {
    return uint8_t((v >> 4) * 10 + (v & 0x0F));
}

// Seconds since midnight by the clock chip (INT 1Ah AH=02h) and by DOS.
int rtc_seconds() {
    pcsim::Regs r;
    r.set_ah(0x02);
    pcsim::intr(0x1A, r);
    return from_bcd(r.ch()) * 3600 + from_bcd(r.cl()) * 60 + from_bcd(r.dh());
}
double dos_seconds() {
    pcsim::doscall::Time t = pcsim::doscall::get_time();
    return t.hour * 3600 + t.minute * 60 + t.second + t.hundredths / 100.0;
}

// The lines of `after` that differ from those of `before`.
std::string changed_lines(const std::string& before, const std::string& after) {
    std::istringstream b(before), a(after);
    std::string lb, la, out;
    while (std::getline(a, la)) {
        if (!std::getline(b, lb)) lb.clear();
        if (la != lb) out += lb + " -> " + la + "\n";
    }
    return out;
}

uint32_t bios_ticks(pcsim::Machine& m) {
    return m.mem().read32(0x46C);
}

// What a run of the module must leave as it found it.
struct MachineSnapshot {
    std::string board;  // C00h-C06h, the map entries changed since power-on, the EEPROM
    std::vector<uint8_t> cmos, vectors;
    uint8_t mask21 = 0, maskA1 = 0;

    static MachineSnapshot take(pcsim::Machine& m) {
        MachineSnapshot s;
        s.board = pcsim::system_board_report(m);
        for (uint8_t r = 0x10; r <= 0x3F; ++r) s.cmos.push_back(cmos_read(r));
        for (uint16_t i = 0; i < 0x400; ++i) s.vectors.push_back(m.mem().read8(i));
        s.mask21 = pcsim::inb(0x21);
        s.maskA1 = pcsim::inb(0xA1);
        return s;
    }
};

}  // namespace

// All sixteen subtests on a machine whose A: holds a formatted diskette: the board, CMOS 10h-3Fh,
// every vector and mask are as before (A1h bits 0 and 5 stay cleared, as PIC and CPR leave them),
// and the clock chip and DOS tell the time that passed.
TEST(ManTst, AllSixteenSubtestsLeaveTheMachineAsItWas) {
    ManRun mr;
    mr.insert_diskette();
    pcsim::Machine& m = mr.m();
    ASSERT_TRUE(pcsim::doscall::set_time({10, 0, 0, 0}));
    MachineSnapshot before = MachineSnapshot::take(m);
    int rtc_before = rtc_seconds();
    double dos_before = dos_seconds();
    uint32_t ticks_before = bios_ticks(m);
    uint64_t start = m.now();

    std::vector<std::string> all(std::begin(kSubtests), std::end(kSubtests));
    ManResult r = mr.run({"/n"}, all);
    ASSERT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.err;
    EXPECT_EQ(r.log, "<missing>");
    for (const char* name : {"CPU Passed", "DMA Function Passed", "Refresh Detect Passed",
                             "Configuration EEPROM Passed", "Map SRAM Passed", "Math Coprocessor Passed"})
        EXPECT_NE(r.err.find(name), std::string::npos) << name << "\n" << r.err;

    double passed = double(m.now() - start) / 1e9;
    EXPECT_GT(passed, 20.0) << "the waits ran";
    MachineSnapshot after = MachineSnapshot::take(m);
    EXPECT_EQ(changed_lines(before.board, after.board), "");
    EXPECT_EQ(after.cmos, before.cmos);
    EXPECT_EQ(after.vectors, before.vectors);
    EXPECT_EQ(after.mask21, before.mask21);
    EXPECT_EQ(after.maskA1 | 0x21, before.maskA1 | 0x21);
    const pcsim::EndRecord* rec = m.last_end_record();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::string(rec->program), "MAN_TST.EXE");
    for (int v = 0; v < 256; ++v) EXPECT_FALSE(rec->vectors_changed[v / 8] & (1 << (v % 8))) << v;
    EXPECT_EQ(rec->pic_mask_after[0], rec->pic_mask_before[0]);
    EXPECT_EQ(rec->pic_mask_after[1] | 0x21, rec->pic_mask_before[1] | 0x21);

    // TIMER and CLOCKCAL put back the time they kept plus the time they took; DMAFUN moves the
    // tick count on by the time it kept the timer masked, as the clock chip saw it (to the second).
    // DOS takes its seconds from the clock chip; both are read to the second.
    EXPECT_NEAR(bios_ticks(m) - ticks_before, passed * 1193182 / 65536, 19.0);
    EXPECT_NEAR(rtc_seconds(), rtc_before + passed, 2.0);
    EXPECT_NEAR(dos_seconds(), dos_before + passed, 2.0);
}
// Interactive runs, the script ending at the module's next wait: DMAFUN asks for the diskette in the
// first cycle of each run only, and after Esc every later cycle of that run is Aborted unasked.
TEST(ManTst, DmaFunctionAsksForTheDisketteOncePerInteractiveRun) {
    struct Case {
        const char* keys;
        const char* cycles;
        bool asking;  // the script ends at the prompt
        const char* status;
        const char* cycle_row;
    } cases[] = {
        {"Down Enter", "2", true, "Testing", "Test Cycle         1     of    2"},
        {"Down Enter Enter", "2", false, "Passed", "Test Cycle         2     of    2"},
        {"Down Enter Esc", "2", false, "Aborted", "Test Cycle         2     of    2"},
        {"Down Enter Esc Enter", "1", true, "Testing", "Test Cycle         1     of    1"},  // asked again
        {"Down Enter Esc Enter Enter", "1", false, "Passed", "Test Cycle         1     of    1"},
    };
    for (const Case& c : cases) {
        ManRun mr;
        mr.insert_diskette();
        tfwtest::set_env(mr.m(), "MAN_PARAM_TEST_CYCLES", c.cycles);
        ManResult r = mr.run({"/i"}, {"DMAFUN"}, c.keys);
        EXPECT_TRUE(r.script_out) << c.keys;
        EXPECT_EQ(mr.screen_row(19).find("This test requires a formatted diskette") != std::string::npos,
                  c.asking)
            << c.keys << "\n"
            << mr.screen_row(19);
        if (c.asking) {
            EXPECT_NE(mr.screen_row(20).find("to be installed in the [A:] drive."), std::string::npos);
            EXPECT_NE(mr.screen_row(22).find("\x11\xC4\xD9 = Continue              ESC = Abort"),
                      std::string::npos)
                << mr.screen_row(22);
        }
        EXPECT_NE(mr.screen_row(12).find("DMA Function"), std::string::npos);
        EXPECT_EQ(mr.screen_row(12).substr(63, strlen(c.status)), c.status) << c.keys << "\n"
                                                                            << mr.screen_row(12);
        EXPECT_NE(mr.screen_row(3).find(c.cycle_row), std::string::npos) << c.keys << "\n"
                                                                         << mr.screen_row(3);
    }
}

// Above 16 MB the transfer address takes its top byte from page register 481h: each megabyte up to
// 19 MB holds the sector and gets its bytes back, and the vector table is left alone.
TEST(ManTst, DmaFunctionOnATwentyMegabyteMachine) {
    ManRun mr("", "extended_kb = 15360", "extended_kb = 19456");
    mr.insert_diskette();
    pcsim::Machine& m = mr.m();
    std::vector<uint8_t> low(0x400), high;  // the vector table
    for (uint32_t a = 0; a < low.size(); ++a) low[a] = m.mem().read8(a);
    for (uint32_t mb = 16; mb < 20; ++mb) high.push_back(m.mem().read8(mb << 20));
    ManResult r = mr.run({"/n"}, {"DMAFUN"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.err;
    EXPECT_NE(r.err.find("DMA Function Passed"), std::string::npos) << r.err;
    for (uint32_t a = 0; a < low.size(); ++a) ASSERT_EQ(m.mem().read8(a), low[a]) << a;
    for (uint32_t mb = 16; mb < 20; ++mb) EXPECT_EQ(m.mem().read8(mb << 20), high[mb - 16]) << mb;
}

// Under on-error "wait" an interactive run shows each error in a box that waits for its key: the
// box comes once the masks are back, so Esc from the script reaches it; a second Esc leaves.
TEST(ManTst, ErrorBoxesOfPicAndPortsAreAnsweredByEsc) {
    // Without the second serial port the on-board one is moved to 2F8h.
    const char* com2 = "[[serial]]\nbase = 0x2F8\nuart = \"16550a\"\nattached = \"plug\"\n";
    struct Case {
        const char* fault;
        const char* subtest;
        const char* record;
        const char* from = "";
        const char* to = "";
    } cases[] = {
        {"pic_mask_stuck = { port = 0x21, bit = 4, value = 0 }", "PIC", "|06\r\nPIC 1 DATA PATH ERROR"},
        {"pic_mask_stuck = { port = 0xA1, bit = 1, value = 1 }", "PIC", "|07\r\nPIC #2 DATA PATH ERROR"},
        {"board_fixed = \"lpt\"", "PORTS", "|25\r\n Data Was ff  S/B 0 at port 278"},
        {"board_fixed = \"com\"", "PORTS", "|25\r\n Data Was ff  S/B 0 at port 2fb", com2, ""},
    };
    for (const Case& c : cases) {
        ManRun waiting(c.fault, c.from, c.to);
        EXPECT_TRUE(waiting.run({"/i"}, {c.subtest}, "Down Enter", "wait").script_out) << "the box waits";
        std::string text = std::string(c.record).substr(5);
        EXPECT_FALSE(tfwtest::rows_with(waiting.m(), text.substr(0, 20)).empty()) << c.fault;

        ManRun mr(c.fault, c.from, c.to);
        uint8_t mask21 = pcsim::inb(0x21), maskA1 = pcsim::inb(0xA1);
        ManResult r = mr.run({"/i"}, {c.subtest}, "Down Enter Esc Esc", "wait");
        EXPECT_FALSE(r.script_out) << c.fault;
        EXPECT_EQ(r.result.exit_code, 1) << c.fault;
        EXPECT_NE(r.log.find(c.record), std::string::npos) << c.fault << "\n" << r.log;
        EXPECT_EQ(pcsim::inb(0x21), mask21) << c.fault;
        EXPECT_EQ(pcsim::inb(0xA1) | 0x01, maskA1 | 0x01) << c.fault;  // PIC leaves IRQ 8 unmasked
    }
}

// CMOS register 13h non-zero ends the CMOS subtest's walk at 37h.
TEST(ManTst, CmosRegister13hLimitsTheWalkTo37h) {
    struct Case {
        uint8_t reg13;
        const char* stuck;
        int exit_code;
        const char* record;
    } cases[] = {
        {0x10, "0x3A", 0, ""},
        {0x00, "0x3A", 1, "CMOS RAM ERROR:  DATA WAS 3b  S/B 3a"},
        {0x10, "0x37", 1, "CMOS RAM ERROR:  DATA WAS 3  S/B 2"},
    };
    for (const Case& c : cases) {
        char post[80];
        std::snprintf(post, sizeof post, "[post]\ncmos = [ { register = 0x13, value = 0x%02X } ]\n", c.reg13);
        ManRun mr(std::string("cmos_stuck = { register = ") + c.stuck + ", bit = 0, value = 1 }", "[post]\n",
                  post);
        ManResult r = mr.run({"/n"}, {"CMOS"});
        EXPECT_EQ(r.result.exit_code, c.exit_code) << post << c.stuck << r.log;
        if (*c.record) {
            EXPECT_NE(r.log.find(c.record), std::string::npos) << post << c.stuck << "\n" << r.log;
        }
        EXPECT_EQ(cmos_read(0x13), c.reg13);
    }
}

// CLOCKCAL keeps the clock's time as a second begins and puts back the whole seconds it took: ten
// cycles leave the clock chip as far on as the time that passed.
TEST(ManTst, ClockCalendarPutsTheTimeBackRunAfterRun) {
    ManRun mr;
    pcsim::Machine& m = mr.m();
    tfwtest::set_env(m, "MAN_PARAM_TEST_CYCLES", "10");
    ASSERT_TRUE(pcsim::doscall::set_time({10, 0, 0, 0}));
    int rtc_before = rtc_seconds();
    uint64_t start = m.now();
    ManResult r = mr.run({"/n"}, {"CLOCKCAL"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_NEAR(rtc_seconds(), rtc_before + double(m.now() - start) / 1e9, 1.5);
}
