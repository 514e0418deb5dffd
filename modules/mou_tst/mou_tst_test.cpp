// Headless runs of MOU_TST.EXE in virtual time: detection, the self test and the interrupt test
// against the mouse's and the controller's faults, and the operator test driven by mouse items.
#include <gtest/gtest.h>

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

}  // namespace
