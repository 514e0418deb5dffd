// Headless runs of MOU_TST.EXE in virtual time: detection, the self test and the interrupt test
// against the mouse's and the controller's faults, and the operator test driven by mouse items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;
using Outcome = tfwtest::ModuleOutcome;

std::string with(const std::string& faults, const std::string& mouse = "") {
    std::string p = virtual_profile("[keyboard]", mouse + "\n[keyboard]");
    if (!faults.empty()) p += "\n[faults]\n" + faults + "\n";
    return p;
}

class MouTst : public tfwtest::ModuleRun {
  public:
    explicit MouTst(const std::string& profile = virtual_profile())
        : ModuleRun(MOU_TST_EXE, "MOU_TST.EXE", "MOU_SUBTEST_", {"SELF_TEST", "INTERRUPT_TEST", "CLICK_MOVE"},
                    profile) {}
};

TEST(MouTst, DetectionDecidesTheConfigurationLine) {
    struct Case {
        std::string profile;
        const char* line;
    } cases[] = {
        {virtual_profile(), "MOU Y\r\n"},
        {with("", "[mouse]\naux = \"loopback\"\n"), "MOU Y loopback\r\n"},
        {with("", "[mouse]\naux = \"none\"\n"), "MOU N\r\n"},
        // Another maker's controller does not answer: the equipment bit alone decides.
        {virtual_profile("maker = \"KESTRANA\"", "maker = \"\""), "MOU Y\r\n"},
    };
    for (const Case& c : cases) {
        MouTst t(c.profile);
        EXPECT_EQ(t.run({"/c"}).out, c.line);
    }
}

TEST(MouTst, HealthyAndLoopbackRunsPass) {
    for (const std::string& p : {virtual_profile(), with("", "[mouse]\naux = \"loopback\"\n")}) {
        MouTst t(p);
        Outcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 0) << r.log;
    }
    // With the script dry: the aux waits that run out in the interrupt test release nothing and
    // do not end the run.
    MouTst dry;
    Outcome d = dry.run({"/n"}, "");
    EXPECT_FALSE(d.script_out);
    EXPECT_EQ(d.exit_code, 0) << d.log;
    MouTst none(with("", "[mouse]\naux = \"none\"\n"));
    Outcome r = none.run({"/n"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("Mouse Is Not Present"), std::string::npos) << r.log;
}

TEST(MouTst, FaultsGiveTheirErrors) {
    struct Case {
        const char* fault;
        const char* subtest;
        int error;
        const char* text;
    } cases[] = {
        {"kbc_self_test = \"silent\"", "SELF_TEST", 1, "Keyboard Controller Error"},
        {"kbc_input_stuck = true", "SELF_TEST", 1, "Keyboard Controller Error"},
        {"mouse_reset_replies = [0xFA, 0xAA]", "SELF_TEST", 2, "Mouse Self Test Error"},
        {"mouse_scaling = \"stuck\"", "SELF_TEST", 3, "Reset Scaling Error"},
        {"mouse_rate = \"stuck\"", "SELF_TEST", 4, "Set Sampling Error"},
        {"kbc_aux_test = 0x01", "SELF_TEST", 2, "Mouse Self Test Error"},
        {"kbc_irq12 = \"always\"", "INTERRUPT_TEST", 5, "Interrupt Error Extra Interrupt"},
        {"kbc_irq12 = \"never\"", "INTERRUPT_TEST", 6, "Interrupt Error No Interrupt"},
    };
    for (const Case& c : cases) {
        MouTst t(with(c.fault));
        t.only({c.subtest});
        Outcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        char want[96];
        std::snprintf(want, sizeof want, "|%02d\r\n%s\r\n", c.error, c.text);
        EXPECT_NE(r.log.find(want), std::string::npos) << c.fault << "\n" << r.log;
    }
}

TEST(MouTst, ClickAndMoveFollowsThePs2Mouse) {
    struct Case {
        const char* keys;
        bool passed;
    } cases[] = {
        {"mouse by -190 20 pause 2s mouse press left pause 2s mouse release left Esc", true},    // onto PASS
        {"mouse by 130 20 pause 2s mouse press right pause 2s mouse release right Esc", false},  // onto Fail
        {"pause 2s Esc", false},
        // Far beyond the edges, then back by the distance to PASS from the clamped corner 0, 0.
        {"mouse by -255 255 pause 2s mouse by -255 255 pause 2s mouse by 130 -75 pause 2s mouse press left "
         "pause 2s Esc",
         true},
    };
    for (const Case& c : cases) {
        MouTst t;
        t.only({"CLICK_MOVE"});
        Outcome r = t.run({"/i"}, (std::string("Down Enter ") + c.keys).c_str());
        const bool failed = r.log.find("|01\r\nClick and Move Test\r\n") != std::string::npos;
        EXPECT_EQ(failed, !c.passed) << c.keys << "\n" << r.log;
        t.m().out8(0x64, 0x20);
        EXPECT_EQ(t.m().in8(0x60), 0x47) << "the normal command byte back";
    }
}

TEST(MouTst, ClickAndMoveIsNotRunInABatch) {
    MouTst t;
    t.only({"CLICK_MOVE"});
    EXPECT_EQ(t.run({"/n"}).exit_code, 2) << "nothing run";
}

}  // namespace
