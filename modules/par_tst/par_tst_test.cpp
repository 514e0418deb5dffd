// Headless runs of PAR_TST.EXE in virtual time on machines with the plug, a printer, nothing and
// faulted ports; and its bit-name texts.
#include "modules/par_tst/par_tst.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;

// Runs the whole program on simulated machines and checks exit code, log, printed output and the
// hardware state left behind. Each test builds one or more ParTst objects from a profile text,
// narrows the subtests with only(), and calls run() with the command line and, where prompts are
// expected, a script of keys. Faulted machines are made by adding a fault section to the profile.
// This constant is the parallel section that some tests hand to virtual_profile together with a
// different one.
const std::string kDefaultLpt = "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"plug\"\n";

using Outcome = tfwtest::ModuleOutcome;

// A plain helper object rather than a gtest fixture: the tests use TEST and create it themselves,
// so one test can hold several machines with different profiles. The short names, put behind the
// PAR_SUBTEST_ prefix, must match the keys in the module's subtest table.
class ParTst : public tfwtest::ModuleRun {
  public:
    explicit ParTst(const std::string& profile = virtual_profile())
        : ModuleRun(PAR_TST_EXE, "PAR_TST.EXE", "PAR_SUBTEST_",
                    {"DATA_PORT", "EXTENDED_MODE", "COMMAND_PORT", "STATUS_PORT", "INTERRUPT", "PRINTER"},
                    profile) {}
};

TEST(ParTst, ConfigurationLineAndMissingUnits) {
    ParTst one;
    EXPECT_EQ(one.run({"/c"}).out, "PAR 1 Y \r\n");
    Outcome r = one.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("LPT #2 Not Configured"), std::string::npos) << r.log;
    ParTst two(virtual_profile(kDefaultLpt,
                               "[[parallel]]\nbase = 0x3BC\nattached = \"plug\"\n"
                               "[[parallel]]\nbase = 0x278\nattached = \"plug\"\n"));
    EXPECT_EQ(two.run({"/c"}).out, "PAR 1 Y \r\nPAR 2 Y \r\n");
    // Unit 2 is at 278h here, so this run takes the other branch of the interrupt test, with
    // vector 0Dh and mask DFh.
    two.only({"STATUS_PORT", "INTERRUPT"});
    EXPECT_EQ(two.run({"/n", "/2"}).exit_code, 0) << "278h on IRQ 5";
    std::string none = virtual_profile(kDefaultLpt, "");
    // In TOML a top-level key has to stand before the first table header, so the empty list goes
    // in front of [machine]. The 9 is the length of that header. If it were not found, replace
    // would throw.
    none.replace(none.find("[machine]"), 9, "parallel = []\n[machine]");
    ParTst nothing(none);
    EXPECT_EQ(nothing.run({"/c"}).out, "PAR N \r\n");
}

TEST(ParTst, AllButPrinterPassOnThePlug) {
    ParTst t;
    t.only({"DATA_PORT", "EXTENDED_MODE", "COMMAND_PORT", "STATUS_PORT", "INTERRUPT"});
    // 22h has bit 5 set, so the run has to clear it for the tests and then restore it. Starting
    // with the bit clear would not show a lost restore.
    t.m().out8(0xC01, 0x22);
    Outcome r = t.run({"/n", "/1"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(t.run({"/n", "/1"}, "").exit_code, 0) << "with the script dry";
    EXPECT_EQ(t.m().in8(0xC01), 0x22) << "C01h as before, the bidirectional mode too";
    EXPECT_EQ(t.m().in8(0x21) & 0x80, 0x80) << "IRQ 7 masked again";
}

TEST(ParTst, FaultsGiveTheirErrors) {
    struct Case {
        const char* fault;
        const char* subtest;
        const char* text;
    } cases[] = {
        // The power-on check's AAh and 55h see the stuck latch: the port is not listed.
        {"lpt_stuck = { port = 1, register = \"data\", bit = 6, value = 0 }", "DATA_PORT",
         "LPT #1 Not Configured"},
        {"lpt_stuck = { port = 1, register = \"control\", bit = 2, value = 1 }", "COMMAND_PORT",
         "Command Line Error INIT"},
        {"lpt_stuck = { port = 1, register = \"status\", bit = 7, value = 1 }", "STATUS_PORT",
         "Status Line Error BUSY"},
        {"lpt_stuck = { port = 1, register = \"bidirectional\", bit = 1, value = 1 }", "EXTENDED_MODE",
         "Data Compare Error Was - 2     S/B    -0"},
        {"lpt1 = \"no_irq\"", "INTERRUPT", "Interrupt Error No Interrupt"},
        {"lpt1 = \"irq_falling_edge\"", "INTERRUPT", "Interrupt Error Extra Interrupt"},
        {"lpt1 = \"irq_when_disabled\"", "INTERRUPT", "Interrupt Occured While Tri-Stated"},
    };
    // Every fault gets a fresh machine and only its own subtest. The stuck status bit, for
    // instance, makes the first step read B0h where 30h is expected; the difference 80h becomes "
    // BUSY".
    for (const Case& c : cases) {
        ParTst t(virtual_profile() + "[faults]\n" + c.fault + "\n");
        t.only({c.subtest});
        Outcome r = t.run({"/n", "/1"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        // The line breaks on both sides make the text match a whole log line, so an extra bit name
        // at its end would fail the test.
        EXPECT_NE(r.log.find(std::string("\r\n") + c.text + "\r\n"), std::string::npos) << c.fault << "\n"
                                                                                        << r.log;
    }
}

TEST(ParTst, PrinterWithAPrinterAndWithNothing) {
    ParTst t(
        virtual_profile(kDefaultLpt, "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"printer\"\n"));
    t.only({"PRINTER"});
    Outcome r = t.run({"/n", "/1"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    std::ifstream f(t.dir() + "/lpt1.out", std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    // 16 lines of 80 characters plus CR and LF make 1312 bytes; a lost or doubled character
    // changes the size.
    EXPECT_EQ(got.str().size(), 16u * 82u);
    EXPECT_EQ(got.str().substr(0, 3), " !\"");

    ParTst none(
        virtual_profile(kDefaultLpt, "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"none\"\n"));
    none.only({"PRINTER"});
    Outcome n = none.run({"/n", "/1"});
    EXPECT_EQ(n.exit_code, 1);
    EXPECT_NE(n.log.find("Status Line Error BUSY PAPER (Printer not connected)"), std::string::npos) << n.log;
}

// The jumper prompt comes once per pass although two subtests need the jumper: one Enter answers
// it, and a second prompt would run the script dry.
TEST(ParTst, TheJumperPromptOncePerPass) {
    ParTst t;
    t.only({"STATUS_PORT", "INTERRUPT"});
    EXPECT_EQ(t.run({"/i", "/1"}, "Down Enter  Enter  Esc").exit_code, 0);
}

// PRINTER asks for the printer, so the next pass asks for the jumper again. On the plug PRINTER
// fails, and Esc takes its error box; each pass is: begin, jumper, printer, error.
TEST(ParTst, TheJumperPromptAgainAfterPrinter) {
    ParTst t;
    t.only({"STATUS_PORT", "PRINTER"});
    Outcome r = t.run({"/i", "/1"}, "Down Enter Enter Enter Esc  Enter Enter Enter Esc  Esc");
    EXPECT_EQ(r.exit_code, 1) << r.log;
}

TEST(ParTst, CtrlBreakPutsC01hBack) {
    ParTst t;
    t.only({"EXTENDED_MODE", "STATUS_PORT"});
    const uint8_t c01 = t.m().in8(0xC01);
    // EXTENDED_MODE has already switched C01h by then, and the break keeps program_main from
    // reaching its own restore. Only the cleanup hook can put the register back.
    Outcome r = t.run({"/i", "/1"}, "Down Enter Break");  // at the jumper prompt
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(t.m().in8(0xC01), c01);
    EXPECT_EQ(t.vectors_left_changed(), "");
}

// Checks the function without a machine. A0h and A8h differ by one bit and show that the
// connection note needs an exact match, while C0h covers the ACK bit, which is named only without
// a printer.
TEST(ParTst, StatusBitNames) {
    const char* const* en = par_lng_msg[0].msg;
    EXPECT_EQ(par_status_bits(en, 0xC0, false), " BUSY ACK");
    EXPECT_EQ(par_status_bits(en, 0xA0, true), " BUSY PAPER (Printer not connected)");
    EXPECT_EQ(par_status_bits(en, 0xA8, true), " BUSY PAPER ERROR");
    EXPECT_EQ(par_status_bits(en, 0x18, false), " SLCT ERROR");
}

}  // namespace
