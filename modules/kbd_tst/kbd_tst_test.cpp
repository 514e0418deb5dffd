// Headless runs of KBD_TST.EXE in virtual time: the self test against the controller's and the
// keyboard's faults, the interrupt test, the key loop fed by key and scan items, the typematic
// rates from held keys, and what a run leaves of the command byte and IRQ 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;
using Outcome = tfwtest::ModuleOutcome;

// The keyboard lines are spliced in behind the layout line, so they belong to the same section as
// it; faults get a [faults] section of their own at the end, which is left out when there are
// none.
std::string with(const std::string& faults, const std::string& keyboard = "") {
    std::string p = virtual_profile("layout = \"us\"", "layout = \"us\"\n" + keyboard);
    if (!faults.empty()) p += "\n[faults]\n" + faults + "\n";
    return p;
}

class KbdTst : public tfwtest::ModuleRun {
  public:
    // The default profile is the plain one; a test that needs a fault or another device passes the
    // result of with().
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
    // An empty script makes any wait for a key show up as script_out.
    Outcome r = t.run({"/n"}, "");  // the script dry: nothing here waits for a key
    EXPECT_FALSE(r.script_out);
    EXPECT_EQ(r.exit_code, 0) << r.log;
    KbdTst plug(with("", "device = \"loopback\""));
    // The plug is tried with the self test alone, so the exit code speaks for that subtest.
    plug.only({"SELF_TEST"});
    EXPECT_EQ(plug.run({"/n"}).exit_code, 0) << "a loop-back plug passes the self test at once";
}

// A self test error reaches the log as two digits, while the exit code is 1 whatever the error.
// Error 4, for example, must appear as "|Keyboard Self Test|04" followed by the error line.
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

// A cell of the text screen: character and attribute.
uint16_t cell(pcsim::Machine& m, int row, int column) {
    // A row is 80 cells of two bytes, hence 160. Row 10, column 46 is 1600 + 92 = 1692, address
    // B869Ch. The character is the low byte of the result, the attribute the high one.
    return m.mem().read16(0xB8000 + uint32_t(row * 160 + column * 2));
}

TEST(KbdTst, KeystrokeLightsTheKeysItReads) {
    // Both values carry attribute 07h, so only the character, F9h or DBh, tells a lit key from an
    // untested one.
    constexpr uint16_t kLit = 0x07F9, kUntested = 0x07DB;
    struct Case {
        // A scan item gives raw bytes: 2Bh is the make code and ABh, the same with bit 7 set, the
        // break code. The chosen layout decides which key of the picture that pair lights.
        const char* keys;  // after the layout menu
        bool layout_102;
        std::vector<std::pair<int, int>> lit, untested;
    } cases[] = {
        {"scan 2B AB", false, {{10, 46}, {10, 48}}, {{12, 44}}},  // key 29, three cells wide
        {"scan 2B AB", true, {{12, 44}}, {{10, 46}}},             // key 42
        {"PrtSc Pause", false, {{5, 53}, {5, 59}}, {{5, 56}}},
        {"Enter", false, {{12, 44}, {12, 48}}, {{5, 11}}},  // Enter alone lights Enter and goes on
        {"hold a 700ms", false, {{12, 11}}, {{12, 14}}},
    };
    for (const Case& c : cases) {
        KbdTst t;
        t.only({"KEYSTROKE_TEST"});
        // The leading Down Enter comes before the layout menu. There Enter takes the first entry
        // and Down Enter the 102-key one.
        std::string script = std::string("Down Enter ") + (c.layout_102 ? "Down Enter " : "Enter ") + c.keys;
        Outcome r = t.run({"/i"}, script.c_str());
        // No script here holds the keys that end the loop, so the run stops inside it and the
        // picture is still in video memory for the cell checks below.
        EXPECT_TRUE(r.script_out) << c.keys << ": the loop still runs when the script ends";
        for (auto [row, col] : c.lit)
            EXPECT_EQ(cell(t.m(), row, col), kLit) << c.keys << " " << row << "," << col;
        for (auto [row, col] : c.untested)
            EXPECT_EQ(cell(t.m(), row, col), kUntested) << c.keys << " " << row << "," << col;
    }
}

TEST(KbdTst, KeystrokeEndsWithF1OrF2ThenEnter) {
    for (const char* last : {"F1 Enter", "F2 Enter"}) {
        KbdTst t;
        t.only({"KEYSTROKE_TEST"});
        Outcome r = t.run({"/i"}, (std::string("Down Enter Enter a ") + last).c_str());
        const bool failed = r.log.find("Interactive Key Stroke Test error") != std::string::npos;
        // The second character of the script tells the endings apart: F1 must leave no error in
        // the log, F2 must leave one.
        EXPECT_EQ(failed, last[1] == '2') << last << "\n" << r.log;
        // Bit 1 of the interrupt controller's mask at port 21h belongs to IRQ 1; zero lets it
        // through.
        EXPECT_EQ(t.m().in8(0x21) & 0x02, 0) << "IRQ 1 unmasked again";
    }
}

TEST(KbdTst, TypematicCountsTheHeldSpaceBar) {
    struct Case {
        std::string profile;
        const char* keys;
        // The expected number is looked for in the log as two digits. A pass is recognised by the
        // log not naming the typematic test at all.
        int error;  // 0 passed
    } cases[] = {
        {virtual_profile(), "hold Space 11s Enter", 0},
        {virtual_profile(), "hold Space 1750ms hold Space 9s Enter", 0},   // 6 of 8 at rate 4
        {virtual_profile(), "hold Space 1500ms hold Space 9s Enter", 11},  // 5 of 8
        {with("keyboard_rate_cps = 30"), "hold Space 11s Enter", 11},
        {with("keyboard_nak = \"F3\""), "hold Space 11s Enter", 12},
    };
    for (const Case& c : cases) {
        KbdTst t(c.profile);
        t.only({"TYPEMATIC_TEST"});
        // Command 20h makes the controller offer its command byte at port 60h. It is read before
        // the run so that the value left behind can be compared with it.
        t.m().out8(0x64, 0x20);
        const uint8_t command_byte = t.m().in8(0x60);
        Outcome r = t.run({"/i"}, (std::string("Down Enter ") + c.keys).c_str());
        if (c.error == 0) {
            EXPECT_EQ(r.log.find("Typematic"), std::string::npos) << c.keys << "\n" << r.log;
        } else {
            char want[64];
            std::snprintf(want, sizeof want, "|Typematic Rate Test|%02d\r\n", c.error);
            EXPECT_NE(r.log.find(want), std::string::npos) << c.keys << "\n" << r.log;
        }
        // The command byte is asked for again because each read of it needs its own command 20h.
        // This check also covers the cases that end in an error.
        t.m().out8(0x64, 0x20);
        EXPECT_EQ(t.m().in8(0x60), command_byte) << "the command byte as found";
    }
}

}  // namespace
