// Headless runs of CIB_TST.EXE in virtual time: the board answering, absent, at revision 13h and
// with link faults; and the battery text.
#include "modules/cib_tst/cib_tst.hpp"

#include <gtest/gtest.h>

#include "platform/devices/serial_ports.hpp"
#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;

using Outcome = tfwtest::ModuleOutcome;

// Each test builds its own object, since the profile is fixed at construction. The list holds the
// subtest names without their CIB_SUBTEST_ prefix, and only() is given these same short names.
class CibTst : public tfwtest::ModuleRun {
  public:
    explicit CibTst(const std::string& profile = virtual_profile())
        : ModuleRun(CIB_TST_EXE, "CIB_TST.EXE", "CIB_SUBTEST_",
                    {"LCD", "LED", "BUTTON", "RAM", "CHARACTER", "SPEAKER", "USER"}, profile) {}
};

// Gives the virtual profile with one setting changed. `from` is spelled as it stands in the
// profile text, for instance "revision = 0x14".
std::string with_board(const std::string& from, const std::string& to) {
    return virtual_profile(from, to);
}

// The three profiles reach the same answer by different ways: a board configured away, one that
// identifies itself wrongly, and one whose UART is missing. All must print N for /c, and must fail
// a /n run with a logged message rather than hang.
TEST(CibTst, PresentAndAbsentBoards) {
    CibTst present;
    EXPECT_EQ(present.run({"/c"}).out, "CIB Y\r\n");
    for (std::string profile : {with_board("present = true", "present = false"),
                                virtual_profile() + "[faults]\ncib = \"identify_wrong\"\n",
                                virtual_profile() + "[faults]\ncib = \"no_uart\"\n"}) {
        CibTst absent(profile);
        EXPECT_EQ(absent.run({"/c"}).out, "CIB N\r\n");
        Outcome r = absent.run({"/n"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.log.find("Console Interface Board Not Configured"), std::string::npos) << r.log;
    }
}

// The second run gets an empty key script, so a subtest that waited for a key would have nothing
// to read.
TEST(CibTst, NonInteractiveRunsOnlyRamAndCharacter) {
    CibTst t;
    Outcome r = t.run({"/n"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // The link's exchanges are no progress, yet a dry script leaves a run that never waits alone.
    EXPECT_EQ(t.run({"/n"}, "").exit_code, 0) << "with the script dry";
}

// Each case runs one subtest alone, so its key count mirrors its questions: LED takes four Enters
// at revision 14h, and the closing Esc leaves the test screen.
TEST(CibTst, InteractiveAnswersEveryQuestion) {
    struct Case {
        const char* subtest;
        const char* keys;  // after "Begin Testing"; the last Esc leaves the test screen
    } cases[] = {
        {"LCD", "Enter Enter Esc"},
        {"LED", "Enter Enter Enter Enter Esc"},
        {"BUTTON", "Enter Enter Esc"},
        {"BUTTON", "cib press F1 pause 50ms cib release F1 cib click RESET pause 50ms Enter Enter Esc"},
        {"SPEAKER", "Enter Esc"},
        {"USER", "pause 1s Esc Esc"},
    };
    for (const Case& c : cases) {
        CibTst t;
        t.only({c.subtest});
        // The trailing space after "Down Enter " separates the shared opening from the first key
        // of the case. The temporary string lives until the full expression ends, so its c_str()
        // stays valid throughout the run.
        Outcome r = t.run({"/i"}, (std::string("Down Enter ") + c.keys).c_str());
        EXPECT_EQ(r.exit_code, 0) << c.subtest << r.log;
    }
}

// Every subtest in one run, each question answered and every button pressed from the script.
TEST(CibTst, AWholeInteractivePass) {
    // The wider gaps in the script separate the subtests: two Enters for LCD, four for LED, the
    // presses and two Enters for BUTTON, one for SPEAKER, then USER. RAM and CHARACTER get no
    // keys, and only the end of the script leaves the test screen.
    CibTst t;
    Outcome r = t.run({"/i"},
                      "Down Enter  Enter Enter  Enter Enter Enter Enter"
                      "  cib press F1 pause 50ms cib release F1 cib click F2 cib click VOLUME cib click RESET"
                      "  pause 50ms Enter Enter  Enter  pause 1s Esc Esc");
    EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(CibTst, Revision13hSkipsTheBatteryQuestion) {
    // Three Enters answer LED here where the 14h board needs four. A battery question asked by
    // mistake would take the Esc as its answer and fail the run.
    CibTst t(with_board("revision = 0x14", "revision = 0x13"));
    t.only({"LED"});
    EXPECT_EQ(t.run({"/i"}, "Down Enter Enter Enter Enter Esc").exit_code, 0);
}

TEST(CibTst, AnOperatorNoFails) {
    CibTst t;
    t.only({"LED"});
    // Esc is the "no" where the other tests press Enter for "yes". One refusal must show both in
    // the exit code and as a "- Failed" line naming the question.
    Outcome r = t.run({"/i"}, "Down Enter Esc Esc Esc");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("Is the Battery Low LED on? - Failed"), std::string::npos) << r.log;
}

TEST(CibTst, LinkFaultsAndAStuckCell) {
    struct Case {
        const char* fault;
        // The stuck-cell text follows from the fault: 5 is 0101b, and bit 3 held at 1 makes it
        // 1101b, which prints as d.
        const char* text;
    } cases[] = {
        {"cib = \"silent\"", "No Response From Console"},
        {"cib = \"transmitter_stuck\"", "Transmitter Error"},
        {"cib = \"chatter\"", "Receiver Error"},
        {"cib_ram_stuck = { address = 5, bit = 3, value = 1 }", "Display RAM Error: Data was d s/b 5"},
    };
    for (const Case& c : cases) {
        CibTst t(virtual_profile() + "[faults]\n" + c.fault + "\n");
        t.only({"RAM"});
        Outcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        // The CR LF on both sides makes the text match a whole log line, so a longer message that
        // merely contains it does not pass.
        EXPECT_NE(r.log.find(std::string("\r\n") + c.text + "\r\n"), std::string::npos) << c.fault << "\n"
                                                                                        << r.log;
    }
}

TEST(CibTst, CtrlBreakLeavesTestModeThroughTheCleanup) {
    CibTst t;
    t.only({"LCD"});
    Outcome r = t.run({"/i"}, "Down Enter Break");  // at the first question, in test mode
    EXPECT_EQ(r.exit_code, 3);
    // Exit code 3 alone would not prove the cleanup ran. The panel shows that the board itself
    // left test mode, and the next check shows that the interrupt vectors were put back.
    EXPECT_NE(pcsim::console_board_panel(t.m()).find("test mode: off\n"), std::string::npos);
    EXPECT_EQ(t.vectors_left_changed(), "");
}

// The expected values fit 1214 ten-thousandths of a volt per step: 33 x 1214 = 40062, or 4.0 V;
// 100 gives 12.14, shown as 12.1; 255 gives 30.957, shown as 31.0. The plus sign at 255 takes the
// place of a blank, so the VDC column does not move.
TEST(CibTst, BatteryText) {
    const char* const* en = cib_lng_msg[0].msg;
    EXPECT_EQ(cib_battery_text(en, 100), "UPS Battery           12.1  VDC");
    EXPECT_EQ(cib_battery_text(en, 255), "UPS Battery           31.0+ VDC");
    EXPECT_EQ(cib_battery_text(en, 0), "UPS Battery           00.0  VDC");
    EXPECT_EQ(cib_battery_text(en, 33), "UPS Battery           04.0  VDC") << "40062: 4.006 rounds to 4.0";
}

}  // namespace
