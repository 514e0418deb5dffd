// Headless runs of MOU_TST.EXE in virtual time: detection, the self test and the interrupt test
// against the mouse's and the controller's faults, and the operator test driven by mouse items.
#include <gtest/gtest.h>

#include <cstdio>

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

}  // namespace
