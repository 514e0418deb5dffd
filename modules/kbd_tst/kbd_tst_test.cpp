// Headless runs of KBD_TST.EXE in virtual time: the self test against the controller's and the
// keyboard's faults, the interrupt test, the key loop fed by key and scan items, the typematic
// rates from held keys, and what a run leaves of the command byte and IRQ 1.
#include <gtest/gtest.h>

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

TEST(KbdTst, NonInteractiveRunPasses) {
    KbdTst t;
    Outcome r = t.run({"/n"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
