// Whole runs of I86_TST.EXE on test machines in virtual time: the subtests against the board's
// model, each planted board fault giving its error, the machine put back after a run and after
// Ctrl-Break, and machines without the board.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/i860_board.hpp"
#include "testfw/tests/module_run.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

const char* const kSubtests[] = {"ADD", "INT860", "RTC", "INT486", "PORTTEST", "MEMTEST"};

using Changes = std::vector<std::pair<std::string, std::string>>;

// The default profile with 2 MB of memory, the changes made in it and `extra` added.
std::string profile(const std::string& extra, const Changes& changes) {
    std::string p = pcsim::testing::virtual_profile("extended_kb = 15360", "extended_kb = 1024");
    for (const auto& [from, to] : changes) {
        size_t at = p.find(from);
        // A pattern that is gone from the default profile stops the test here; otherwise the test
        // would go on with an unchanged machine and prove nothing.
        if (at == std::string::npos) throw std::invalid_argument("not in the default profile: " + from);
        p.replace(at, from.size(), to);
    }
    return p + extra;
}

// One machine with the module on it. The base class gets the subtests' short names and their
// common prefix, so a test can pick them by words such as "ADD".
class I86Run : public tfwtest::ModuleRun {
  public:
    explicit I86Run(const std::string& extra = "", const Changes& changes = {}, const char* exe = I86_TST_EXE)
        : ModuleRun(exe, "I86_TST.EXE", "I86_SUBTEST_", {std::begin(kSubtests), std::end(kSubtests)},
                    profile(extra, changes)) {
        // A failing subtest must not stop the run, so that tests with several subtests see each
        // one's error.
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
    }
};

std::string fault(const std::string& word) {
    return "\n[faults]\ni860 = \"" + word + "\"\n";
}

// What a run must leave as it found it: the board's and the system's ports, the shadow, the mailbox.
struct Snapshot {
    std::vector<uint8_t> ports, shadow, mailbox;
    static Snapshot of(pcsim::Machine& m) {
        Snapshot s;
        for (uint16_t p : {0xC00, 0xC01, 0xC02, 0xC03, 0xC04, 0xC05, 0xC06, 0x4D0, 0x4D1, 0x21, 0xA1})
            s.ports.push_back(m.in8(p));
        for (uint32_t i = 0; i < 100; ++i) s.shadow.push_back(m.mem().read8(0xFF700 + i));
        for (uint32_t i = 0; i < 8; ++i) s.mailbox.push_back(m.mem().read8(0x200 + i));
        return s;
    }
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The map entry of the block F8000h-FFFFFh, through the board's window.
uint8_t shadow_map_entry(pcsim::Machine& m) {
    uint8_t c00 = m.in8(0xC00);
    // Bit 6 opens the same window that i86_shadow_write uses. C00h is put back afterwards, so
    // reading the entry does not disturb a later Snapshot.
    m.out8(0xC00, uint8_t(c00 | 0x40));
    uint8_t v = m.mem().read8(0xE00F8000);
    m.out8(0xC00, c00);
    return v;
}

TEST(I86Tst, EverySubtestPassesAndTheMachineIsPutBack) {
    // profile() has already cut the memory to 1024 KB, so this change looks for that text and sets
    // the full size again.
    I86Run ir("", {{"extended_kb = 1024", "extended_kb = 15360"}});  // the default 16 MB
    pcsim::Machine& m = ir.m();
    EXPECT_EQ(ir.run({"/c"}).out, "I86 Y\r\n");
    // 15360 KB is 3840 pages, numbered 0 to 3839. Page 3840 starts at 1000000h, just past the end,
    // where the module also saves and restores a word; it is not checked below.
    for (uint32_t k : {0u, 1u, 100u, 3839u, 3840u})  // page heads of extended memory (3840 pages)
        m.mem().write16(0x100000 + 4096 * k, uint16_t(0xA000 + k));
    // Eight different nonzero bytes, 31h to 38h, so a mailbox left zeroed or only partly restored
    // shows up in the comparison.
    for (uint32_t i = 0; i < 8; ++i) m.mem().write8(0x200 + i, uint8_t(0x31 + i));
    Snapshot before = Snapshot::of(m);
    uint8_t entry = shadow_map_entry(m);
    tfwtest::ModuleOutcome r = ir.run({"/n"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // A run without errors writes no log at all.
    EXPECT_EQ(r.log, "<missing>");
    EXPECT_TRUE(Snapshot::of(m) == before);
    for (uint32_t k : {0u, 1u, 100u, 3839u}) EXPECT_EQ(m.mem().read16(0x100000 + 4096 * k), 0xA000 + k) << k;
    // i86_shadow_write(0) sets bits 7, 4 and 3 whatever they were before, so the entry is compared
    // with those bits added and not with its exact old value.
    EXPECT_EQ(shadow_map_entry(m), entry | 0x98) << "write-protected again";
}

// Covers the error numbers that the subtests pass to fail(). A dead attention line gives 6 and not
// 7, because the i860 then never finishes and i86_int860 looks at the status before the mask
// result.
TEST(I86Tst, EachBoardFaultGivesItsError) {
    struct Row {
        const char* subtest;
        const char* fault;
        int error;
        const char* text;
    } rows[] = {
        {"ADD", "hang", 1, "I860 Failed to Complete test"},
        {"ADD", "no_answer", 2, "I860 Did Not Respond"},
        {"ADD", "bad_status", 3, "Unknown Error"},
        {"ADD", "add_wrong", 4, " Data Was 2  S/B 1"},
        {"INT860", "reports_failure", 5, "I860 Was Not Interrupted"},
        {"INT860", "hang", 6, "I860 Failed to Complete test"},
        {"INT860", "attention_dead", 6, "I860 Failed to Complete test"},
        {"INT860", "no_answer", 7, "I860 Did Not Respond"},
        {"INT860", "attention_masked", 7, "Bit 6 of register 0xC06 unable to mask attention interrupt"},
        {"INT860", "bad_status", 8, "Unknown Error"},
        {"RTC", "reports_failure", 5, "I860 Was Not Interrupted"},
        {"RTC", "hang", 6, "I860 Failed to Complete test"},
        {"RTC", "no_answer", 7, "I860 Did Not Respond"},
        {"RTC", "bad_status", 8, "Unknown Error"},
        {"RTC", "rtc_unrouted", 10, "Bit 7 of register 0xC01 unable to mask RTC interrupts"},
        {"RTC", "rtc_half", 11, "I860 expected 1025 interrupts - processed 513 interrupts"},
        {"INT486", "hang", 12, "I860 Failed to Complete test"},
        {"INT486", "no_answer", 13, "I860 Did Not Respond"},
        {"INT486", "no_irq", 14, "80486 Was Not Interrupted"},
        {"INT486", "bad_status", 15, "Unknown Error"},
        {"PORTTEST", "c03_wrong", 16, " Data Was 54  S/B 55 at port c03"},
        {"PORTTEST", "hang", 17, "I860 Failed to Complete test"},
        {"PORTTEST", "no_answer", 18, "I860 Did Not Respond"},
        {"PORTTEST", "bad_status", 19, "Unknown Error"},
        {"MEMTEST", "memtest_byte", 20, " Data Was 0  S/B ff"},
        {"MEMTEST", "hang", 21, "I860 Failed to Complete test"},
        {"MEMTEST", "no_answer", 22, "I860 Did Not Respond"},
        {"MEMTEST", "bad_status", 23, "Unknown Error"},
    };
    for (const Row& row : rows) {
        // Each row gets a new machine with a single fault and runs one subtest, so no error can
        // come from an earlier row.
        I86Run ir(fault(row.fault));
        ir.only({row.subtest});
        tfwtest::ModuleOutcome r = ir.run({"/n"});
        std::string what = std::string(row.subtest) + " " + row.fault;
        // Exit code 1 means a subtest failed; 2 is kept for runs that could not start, and 3 is
        // what a break gives.
        EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.log;
        char number[8];
        // The error number ends its log line as two digits after a bar, so error 5 is looked for
        // as "|05".
        std::snprintf(number, sizeof number, "|%02d\r\n", row.error);
        EXPECT_NE(r.log.find(number), std::string::npos) << what << "\n" << r.log;
        // The text is checked too, since one number can serve two causes: error 7 of INT860 is
        // either no response or the attention mask.
        EXPECT_NE(r.log.find(std::string("\r\n") + row.text + "\r\n"), std::string::npos) << what << "\n"
                                                                                          << r.log;
    }
}

TEST(I86Tst, TheAttentionInterruptGoesWhereC00hPointsIt) {
    for (int sel = 0; sel < 4; ++sel) {
        char c00[16];
        // The selection sits in bits 2-3 and bit 0 keeps its default, so the four values are 01h,
        // 05h, 09h and 0Dh.
        std::snprintf(c00, sizeof c00, "c00 = 0x%02X", 0x01 | sel << 2);
        I86Run ir("", {{"c00 = 0x01", c00}});
        pcsim::Machine& m = ir.m();
        Snapshot before = Snapshot::of(m);
        // Marks the present end of the trace, so that only events of the coming run are counted.
        uint64_t from = m.trace().total();
        ir.only({"INT486"});
        tfwtest::ModuleOutcome r = ir.run({"/n"});
        EXPECT_EQ(r.exit_code, 0) << c00 << "\n" << r.log;
        EXPECT_TRUE(Snapshot::of(m) == before) << c00;
        int irq = pcsim::i860::kIrqOfSelection[sel], raised = 0;
        for (const auto& e : m.trace().since(from))
            if (e.kind == uint8_t(pcsim::TraceKind::irq) && e.port == irq) ++raised;
        // Exactly one: a request still up after the handler's end-of-interrupt would be raised
        // again on the level-triggered line.
        EXPECT_EQ(raised, 1) << c00;
    }
}

TEST(I86Tst, APortTestRegisterThatDoesNotHold55hAbortsWithoutAMessage) {
    // With bit 0 stuck at 0, the 55h written to C03h reads back as 54h. i86_porttest then gives up
    // before it starts the i860.
    I86Run ir("\n[faults]\nboard_c03_stuck = { bit = 0, value = 0 }\n");
    ir.only({"PORTTEST"});
    tfwtest::ModuleOutcome r = ir.run({"/n"});
    EXPECT_EQ(r.exit_code, 1) << r.log;  // an aborted subtest fails the run
    EXPECT_EQ(r.log, "<missing>");
}

TEST(I86Tst, NoMemoryForTheBuffersEndsTheRunWithMessage14) {
    bool found = false;
    // How many DOS allocations come before the module's own buffers is not assumed. The limits 0
    // to 11 are tried in turn, and runs that end in another way are passed over until the message
    // appears.
    for (int after = 0; after < 12 && !found; ++after) {
        I86Run ir("\n[faults]\ndos_alloc_fail_after = " + std::to_string(after) + "\n");
        pcsim::Machine& m = ir.m();
        Snapshot before = Snapshot::of(m);
        tfwtest::ModuleOutcome r = ir.run({"/n"});
        if (r.log.find("Not Enough Memory Available to Run Test") == std::string::npos) continue;
        found = true;
        EXPECT_EQ(r.exit_code, 2) << after;
        EXPECT_NE(r.log.find("|01\r\n"), std::string::npos) << r.log;
        // The failure comes after the shadow was opened and RESET.OUT loaded, so this also shows
        // that an exit through fail_start puts the machine back.
        EXPECT_TRUE(Snapshot::of(m) == before) << after;
    }
    EXPECT_TRUE(found);
}

TEST(I86Tst, CtrlBreakPutsThePagesTheShadowAndTheMailboxBack) {
    I86Run ir;
    pcsim::Machine& m = ir.m();
    // Both pages lie within the 1024 KB of extended memory, which has 256 pages, and their words
    // differ from the page numbers ADD writes there.
    for (uint32_t k : {0u, 5u}) m.mem().write16(0x100000 + 4096 * k, uint16_t(0xB000 + k));
    Snapshot before = Snapshot::of(m);
    // The pause starts at the keyboard flush before ADD; the break comes at the one before INT486.
    ir.only({"ADD", "RTC", "INT486"});
    tfwtest::ModuleOutcome r = ir.run({"/n"}, "pause 1s Break");
    EXPECT_EQ(r.exit_code, 3) << r.log;
    // The break comes between subtests, after the shadow, the ports and the mailbox have been used
    // and before i86_main reaches its own i86_cleanup call, so the restoring has to come from the
    // cleanup hook.
    EXPECT_TRUE(Snapshot::of(m) == before);
    for (uint32_t k : {0u, 5u}) EXPECT_EQ(m.mem().read16(0x100000 + 4096 * k), 0xB000 + k) << k;
}

TEST(I86Tst, TheConfigurationLineAndTheDeviceListTouchNoBoardPort) {
    for (bool present : {true, false}) {
        // When the board stays present the text is replaced by itself, so both cases still require
        // the default profile to contain it.
        I86Run ir(
            "", {{"[i860]\npresent = true", present ? "[i860]\npresent = true" : "[i860]\npresent = false"}});
        pcsim::Machine& m = ir.m();
        uint64_t from = m.trace().total();
        EXPECT_EQ(ir.run({"/c"}).out, present ? "I86 Y\r\n" : "I86 N\r\n");
        EXPECT_EQ(ir.run({"/m"}).exit_code, 0);
        for (const auto& e : m.trace().since(from)) {
            bool port =
                e.kind == uint8_t(pcsim::TraceKind::port_in) || e.kind == uint8_t(pcsim::TraceKind::port_out);
            // Both modes answer from CMOS alone. Other ports may appear in the trace; just C00h to
            // C06h are refused.
            EXPECT_FALSE(port && e.port >= 0xC00 && e.port <= 0xC06) << std::hex << e.port;
        }
    }
}

TEST(I86Tst, WithoutTheBoardInCmosNothingRuns) {
    I86Run ir("", {{"[i860]\npresent = true", "[i860]\npresent = false"}});
    tfwtest::ModuleOutcome r = ir.run({"/n"});
    // i86_main's result starts as 2 and tm_run is never reached to change it.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.log.find("I860 Applications Processor Not Configured"), std::string::npos) << r.log;
}

TEST(I86Tst, ABoardThatCmosClaimsButIsNotThereDoesNotRespond) {
    // The value 03h has bit 1 set, so the module takes the board as present and runs. With nothing
    // to answer, the command type stays in the mailbox: 0 for ADD gives error 2, and 5 for MEMTEST
    // gives error 22.
    I86Run ir("", {{"[i860]\npresent = true", "[i860]\npresent = false"},
                   {"[post]\n", "[post]\ncmos = [ { register = 0x34, value = 0x03 } ]\n"}});
    ir.only({"ADD", "MEMTEST"});
    tfwtest::ModuleOutcome r = ir.run({"/n"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("|02\r\nI860 Did Not Respond"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("|22\r\nI860 Did Not Respond"), std::string::npos) << r.log;
}

TEST(I86Tst, AProgramTheLoaderRefusesEndsTheRunWithItsMessage) {
    struct {
        const char* spoil;
        const char* text;
    } cases[] = {
        {"reset:magic", "Bad Magic Number in File RESET.OUT"},
        {"reset:flags", "Unresolved external references in file RESET.OUT"},
        {"reset:text", "File 'RESET.OUT' is not executable"},
        {"main:past", "File 'I860.OUT' is not executable"},
        {"main:big", "File 'I860.OUT' is not executable"},
    };
    for (const auto& c : cases) {
        // This program reads I86_SPOIL to choose which image to damage and how, so one executable
        // serves the whole table.
        I86Run ir("", {}, I86_TST_SPOILED_EXE);
        pcsim::Machine& m = ir.m();
        Snapshot before = Snapshot::of(m);
        tfwtest::set_env(m, "I86_SPOIL", c.spoil);
        tfwtest::ModuleOutcome r = ir.run({"/n"});
        EXPECT_EQ(r.exit_code, 2) << c.spoil;
        EXPECT_NE(r.log.find(std::string("|01\r\n") + c.text + "\r\n"), std::string::npos) << c.spoil << "\n"
                                                                                           << r.log;
        // In the I860.OUT cases RESET.OUT is already in the shadow when the loader refuses, so
        // real changes have to be undone here.
        EXPECT_TRUE(Snapshot::of(m) == before) << c.spoil;
    }
}

}  // namespace
