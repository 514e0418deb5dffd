// The keyboard, mouse and monitor modules driven as a user drives them, headless in virtual time on
// a machine made by pcsim new: each picked from the test manager's menu, and a batch file running
// all three.
#include <gtest/gtest.h>

#include <string>

#include "tools/pcsim/test_machine_dir.hpp"

namespace {

using pcsim::tool::testing::read_host_file;
using pcsim::tool::testing::ScratchMachine;
using pcsim::tool::testing::SpawnResult;

std::string repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key + " ";
    return out;
}

constexpr const char* kEntryMark = "\xE2\x86\x92";  // the arrow before each device

// The device's place among the menu's entries, from 0; -1 when it is not there.
int menu_index(const std::string& screen, const std::string& device) {
    int index = 0;
    for (size_t at = screen.find(kEntryMark); at != std::string::npos;
         at = screen.find(kEntryMark, at + 1), ++index) {
        if (screen.compare(at + 3, device.size() + 1, device + " ") == 0) return index;
    }
    return -1;
}

// The menu after the language and Test Computer: Set Test Options, then the devices by name
// (picked by their place in a first run's menu).
// Each module's screen starts its subtests with Down Enter and is left with Esc; the keyboard's
// controller tests read and drop what the keyboard sends, so the layout's Enter waits out a pause.
TEST(KbdMouMonUnderPcsim, EachModuleFromTheTestManagerPasses) {
    const struct {
        const char* device;
        std::string keys;
    } cases[] = {
        {"Keyboard", "Down Enter pause 30s Enter pause 2s a F1 Enter Esc"},
        {"Mouse", "Down Enter Esc"},
        {"Monitor", "Down Enter " + repeat("Enter", 10) + "Esc"},
    };
    for (const auto& c : cases) {
        ScratchMachine m;
        SpawnResult r = m.pcsim({"run", "--clock", "virtual", "--keys", "Enter Enter Enter", "--screen-text",
                                 m.file("screen.txt"), "B:\\TESTHUB.EXE"});
        const int downs = menu_index(read_host_file(m.file("screen.txt")), c.device) + 1;
        ASSERT_GT(downs, 0) << c.device;
        r = m.pcsim({"run", "--clock", "virtual", "--keys",
                     "Enter Enter Enter " + repeat("Down", downs) + "Enter " + c.keys, "--screen-text",
                     m.file("screen.txt"), "B:\\TESTHUB.EXE"});
        EXPECT_EQ(r.exit_code, 125) << r.err;
        const std::string screen = read_host_file(m.file("screen.txt"));
        const size_t at = screen.find(kEntryMark + std::string(c.device) + " ");
        ASSERT_NE(at, std::string::npos) << c.device << "\n" << screen;
        const std::string row = screen.substr(at, screen.find('\n', at) - at);
        EXPECT_NE(row.find("Passed"), std::string::npos) << row;
    }
}

TEST(KbdMouMonUnderPcsim, ABatchFileRunsAllThree) {
    ScratchMachine m;
    std::string bat = "@ECHO OFF\r\n";
    for (const char* unit : {"KBD", "MOU", "MON"}) {
        const std::string u = unit;
        bat += "B:\\" + u + "_TST.EXE /N\r\nIF ERRORLEVEL 1 ECHO " + u +
               " FAILED\r\nIF NOT ERRORLEVEL 1 ECHO " + u + " PASSED\r\n";
    }
    ASSERT_EQ(m.copy_to_c("INPUT.BAT", bat).exit_code, 0);
    SpawnResult r = m.pcsim({"run", "--clock", "virtual", "C:\\INPUT.BAT"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("KBD PASSED\r\nMOU PASSED\r\nMON PASSED"), std::string::npos) << r.out << r.err;
    // The configuration lines of the three, as a batch file collects them.
    r = m.pcsim({"run", "--clock", "virtual", "B:\\MON_TST.EXE", "/c"});
    EXPECT_EQ(r.out, "MON  Y - COLOR MONITOR - 82C452 CHIP SET\r\n") << r.err;
    r = m.pcsim({"run", "--clock", "virtual", "B:\\MOU_TST.EXE", "/c"});
    EXPECT_EQ(r.out, "MOU Y\r\n") << r.err;
}

}  // namespace
