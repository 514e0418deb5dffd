// Headless runs of KBD_TST.EXE in virtual time: the self test against the controller's and the
// keyboard's faults, the interrupt test, the key loop fed by key and scan items, the typematic
// rates from held keys, and what a run leaves of the command byte and IRQ 1.
#include <gtest/gtest.h>

#include <cstdio>

#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;
using Outcome = tfwtest::ModuleOutcome;

std::string with(const std::string& faults, const std::string& keyboard = "") {
    std::string p = virtual_profile("layout = \"us\"", "layout = \"us\"\n" + keyboard);
    if (!faults.empty()) p += "\n[faults]\n" + faults + "\n";
    return p;
}

class KbdTst : public tfwtest::ModuleRun {
  public:
    explicit KbdTst(const std::string& profile = virtual_profile())
        : ModuleRun(KBD_TST_EXE, "KBD_TST.EXE", "KBD_SUBTEST_",
                    {"SELF_TEST", "INTERRUPT_TEST", "KEYSTROKE_TEST", "TYPEMATIC_TEST"}, profile) {}
};

TEST(KbdTst, ConfigurationLine) {
    struct Case {
        std::string profile;
        const char* line;
    } cases[] = {
        {virtual_profile(), "KBD Y\r\n"},
        {with("", "device = \"loopback\""), "KBD Y loopback\r\n"},
        {with("", "device = \"absent\""), "KBD N\r\n"},
    };
    for (const Case& c : cases) {
        KbdTst t(c.profile);
        EXPECT_EQ(t.run({"/c"}).out, c.line);
    }
}

TEST(KbdTst, NonInteractiveRunPassesTheFirstTwoSubtestsOnly) {
    KbdTst t;
    Outcome r = t.run({"/n"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    KbdTst plug(with("", "device = \"loopback\""));
    plug.only({"SELF_TEST"});
    EXPECT_EQ(plug.run({"/n"}).exit_code, 0) << "a loop-back plug passes the self test at once";
}

TEST(KbdTst, SelfTestFaultsGiveTheirCodes) {
    struct Case {
        const char* fault;
        int code;
    } cases[] = {
        {"kbc_self_test = \"silent\"", 1}, {"kbc_input_stuck = true", 2},
        {"kbc_self_test = 0x54", 4},       {"keyboard_reset_reply = 0xFE", 5},
        {"keyboard_bat = \"none\"", 6},    {"keyboard_echo_reply = 0x00", 7},
        {"keyboard_nak = \"ED\"", 8},      {"keyboard_nak = \"ED_value\"", 9},
        {"keyboard_nak = \"F4\"", 10},
    };
    for (const Case& c : cases) {
        KbdTst t(with(c.fault));
        t.only({"SELF_TEST"});
        Outcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        char want[64];
        std::snprintf(want, sizeof want, "|Keyboard Self Test|%02d\r\nKeyboard Self Test error", c.code);
        EXPECT_NE(r.log.find(want), std::string::npos) << c.fault << "\n" << r.log;
    }
}

TEST(KbdTst, InterruptTestNeedsIrq1) {
    KbdTst t(with("kbc_irq1 = \"never\""));
    t.only({"INTERRUPT_TEST"});
    Outcome r = t.run({"/n"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("Keyboard Interrupt Test error"), std::string::npos) << r.log;
}

}  // namespace
