// typerate and diskwait run headless on machines of both kinds: what they save, which checksum
// registers they rewrite, their beeps, their command lines and their help.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/cmos_ports.hpp"
#include "platform/bios/power_on_check.hpp"
#include "platform/dos/exec.hpp"
#include "platform/machine/error.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using tfwtest::DosMachine;

// The machine without EISA, where the cases below expect typerate to rewrite the CRC and leave the
// sum alone.
const std::string kNoEisa = pcsim::testing::virtual_profile("eisa = true", "eisa = false");

// What one run left behind. The beeps are counted from `out`, so they are known only because
// standard output was redirected.
struct Outcome {
    pcsim::dos::ExecResult result;
    std::string out;
    std::vector<std::string> screen;
    int beeps = 0;
};

// One simulated machine with both programs on drive B. Its CMOS outlives a run, so a test sets
// registers before run() and reads them after it, and the table tests build a new object for each
// case.
class FormUtility {
  public:
    // With `help` false HELP.ENG is not copied, which serves both the test of missing help and the
    // heap budgets, where a loaded help text would upset the count.
    explicit FormUtility(const std::string& profile = pcsim::testing::virtual_profile(), bool help = true)
        : dm_(profile) {
        std::filesystem::copy_file(TYPERATE_PROGRAM, dm_.drive_b() + "/TYPERATE.EXE");
        std::filesystem::copy_file(DISKWAIT_PROGRAM, dm_.drive_b() + "/DISKWAIT.EXE");
        if (help)
            std::filesystem::copy_file(std::string(HELP_DIR) + "/HELP.ENG", dm_.drive_b() + "/HELP.ENG");
    }
    pcsim::Machine& m() { return dm_.m(); }
    // A run with the keys; a script that runs dry leaves the screen as the program showed it.
    Outcome run(const char* program, std::vector<std::string> args, const char* keys) {
        // Thrown from the terminate handler to get out of exec when the program waits for a key
        // and the script has none left. Other kinds of termination pass through the handler
        // untouched.
        struct ScriptOut {};
        tfwtest::keys(m(), keys);
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        Outcome r;
        {
            // The redirection lives only in this block: its text is read before the block ends,
            // and the screen is read after it.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            try {
                r.result = pcsim::dos::exec(m(), std::string("B:\\") + program, args);
            } catch (const ScriptOut&) {
                // exec did not return in this case, so the reason for the end is filled in by
                // hand; the exit code keeps its initial value.
                r.result.term = pcsim::TermType::script_exhausted;
            }
            r.out = out.text();
        }
        // The handler throws a type that only the try above catches, so it must not stay installed
        // after the run.
        m().set_terminate_handler(nullptr);
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        // A beep is BEL on standard output, which went to the file.
        r.beeps = int(std::count(r.out.begin(), r.out.end(), '\a'));
        return r;
    }
    uint8_t cmos(uint8_t reg) { return pcsim::cmos_port_read(m(), reg); }
    void set_cmos(uint8_t reg, uint8_t v) { pcsim::cmos_port_write(m(), reg, v); }
    // The sum's two bytes come first, then the CRC's; the checksum test relies on these indexes.
    // On an EISA machine 32h holds the century instead.
    std::vector<uint8_t> checksum_bytes() { return {cmos(0x2E), cmos(0x2F), cmos(0x32), cmos(0x33)}; }

  private:
    DosMachine dm_;
};

// Looks at each row by itself, so a text that wraps onto a second row is not found.
bool shows(const Outcome& r, const std::string& text) {
    for (const std::string& row : r.screen)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// Each script ends the same way: Enter saves, a second Enter closes the confirmation and Esc
// quits. In the last case Esc on the confirmation only beeps, so another Enter and Esc follow.
// After the refused fourth digit a further digit starts a new number, which is why 1 2 0 9 4 saves
// 4 and not 120.
TEST(Diskwait, TheDigitsTypedAndTheValueSaved) {
    struct Case {
        const char* keys;
        uint8_t saved;
        int beeps;
    };
    const Case cases[] = {
        {"Enter Enter Esc", 5, 0},                            // the register's value, saved at once
        {"\"2\" \"5\" \"6\" Enter Enter Esc", 0, 1},          // 256 empties the field
        {"\"1\" \"2\" \"0\" \"9\" Enter Enter Esc", 120, 1},  // the fourth digit beeps
        {"\"1\" \"2\" \"0\" \"9\" \"4\" Enter Enter Esc", 4, 1},
        {"\"3\" F5 Enter Enter Esc", 3, 1},         // another extended key empties the buffer only
        {"\"7\" \"x\" Enter Esc Enter Esc", 7, 2},  // a letter beeps; so does Esc on the confirmation
    };
    for (const Case& c : cases) {
        FormUtility u;
        u.set_cmos(0x26, 5);
        Outcome r = u.run("DISKWAIT.EXE", {}, c.keys);
        EXPECT_EQ(r.result.term, pcsim::TermType::normal) << c.keys;
        EXPECT_EQ(u.cmos(0x26), c.saved) << c.keys;
        EXPECT_EQ(r.beeps, c.beeps) << c.keys;
        EXPECT_TRUE(pcsim::power_on_check(u.m()).empty()) << c.keys << ": the checksum holds";
    }
    FormUtility shown;
    shown.set_cmos(0x26, 5);
    // With no keys the script runs dry at the first read, which leaves the freshly drawn form on
    // the screen to be examined.
    Outcome r = shown.run("DISKWAIT.EXE", {}, "");
    EXPECT_NE(r.screen[11].substr(44, 3), "   ") << r.screen[11];
    EXPECT_EQ(r.screen[11].substr(44, 1), "5");
    EXPECT_TRUE(shows(r, "SET HARD DISK BOOT DELAY"));
}

// Only bit 4 of 13h may change: 3Fh with Normal chosen becomes 2Fh, and 00h with Fast chosen
// becomes 10h. The starting value also decides which field is highlighted first, so the arrow key
// in each script depends on `before`.
TEST(Typerate, EnterSavesTheHighlightedSpeedAndOnlyBitFour) {
    struct Case {
        uint8_t before;
        const char* keys;
        uint8_t after;
    };
    const Case cases[] = {
        {0x3F, "Up Enter Enter Esc", 0x2F},    // starts on " Fast ": Up and Enter choose Normal
        {0x0F, "Enter Enter Esc", 0x0F},       // Normal kept
        {0x00, "Down Enter Enter Esc", 0x10},  // Fast
    };
    for (const Case& c : cases) {
        FormUtility u;
        u.set_cmos(0x13, c.before);
        Outcome r = u.run("TYPERATE.EXE", {}, c.keys);
        EXPECT_EQ(r.result.term, pcsim::TermType::normal) << c.keys;
        EXPECT_EQ(u.cmos(0x13), c.after) << c.keys;
        EXPECT_TRUE(pcsim::power_on_check(u.m()).empty()) << c.keys;
    }
}

// Finds out which checksum a program rewrites by damaging both beforehand and comparing the bytes
// after the run.
TEST(FormUtilities, EachMachineKindGetsItsChecksumRewritten) {
    struct Case {
        const char* program;
        const char* keys;
        bool eisa;
        bool sum_changes, crc_changes;
    };
    const Case cases[] = {
        {"TYPERATE.EXE", "Down Enter Enter Esc", true, true, false},
        {"TYPERATE.EXE", "Down Enter Enter Esc", false, false, true},
        {"DISKWAIT.EXE", "\"9\" Enter Enter Esc", true, true, false},
        {"DISKWAIT.EXE", "\"9\" Enter Enter Esc", false, true, true},  // the CRC covers 26h and the sum
    };
    for (const Case& c : cases) {
        FormUtility u(c.eisa ? pcsim::testing::virtual_profile() : kNoEisa);
        u.set_cmos(0x13, 0x00);
        u.set_cmos(0x26, 0x01);
        // Only the byte of 32h is used from this copy, to put the century back on EISA machines.
        std::vector<uint8_t> before = u.checksum_bytes();
        // Spoil the stored checksums so that a rewrite shows.
        for (uint8_t reg : {0x2E, 0x2F, 0x32, 0x33}) u.set_cmos(reg, uint8_t(u.cmos(reg) ^ 0xA5));
        std::vector<uint8_t> spoiled = u.checksum_bytes();
        u.run(c.program, {}, c.keys);
        std::vector<uint8_t> after = u.checksum_bytes();
        // One differing byte is enough, since a new checksum may share its other byte with the
        // spoiled one.
        EXPECT_EQ(after[0] != spoiled[0] || after[1] != spoiled[1], c.sum_changes) << c.program << c.eisa;
        EXPECT_EQ(after[2] != spoiled[2] || after[3] != spoiled[3], c.crc_changes) << c.program << c.eisa;
        if (c.eisa) u.set_cmos(0x32, before[2]);  // the century, which the spoiling changed
        // Without EISA typerate rewrites only the CRC, so the spoiled sum is still there and the
        // power-on check is not asked for in that case.
        if (c.sum_changes && (c.crc_changes || c.eisa)) {
            EXPECT_TRUE(pcsim::power_on_check(u.m()).empty()) << c.program << c.eisa;
        }
    }
}

// The main form's screen save takes 4000 bytes (80 by 25 cells); without help files nothing else
// is allocated before it.
TEST(FormUtilities, FormsThatCannotBeOpenedAreSkipped) {
    struct Case {
        int budget;
        const char* keys;
        uint8_t saved;
        pcsim::TermType end;
    };
    // The budgets sit on the edges of what the forms need. 3999 is one byte short of the main
    // form's 4000. 4000 leaves nothing for the confirmation, whose 6 by 60 cells at 2 bytes each
    // take 720, so 4720 is the first budget that opens both. The second script therefore has one
    // Enter fewer than a normal run.
    const Case cases[] = {
        {3999, "", 0x00, pcsim::TermType::normal},                      // form 0: the program ends at once
        {4000, "Down Enter Esc", 0x10, pcsim::TermType::normal},        // saved without confirmation
        {4720, "Down Enter", 0x10, pcsim::TermType::script_exhausted},  // the confirmation waits
    };
    for (const Case& c : cases) {
        FormUtility u(pcsim::testing::virtual_profile() +
                          "\n[faults]\nform_heap_bytes = " + std::to_string(c.budget) + "\n",
                      false);
        u.set_cmos(0x13, 0x00);
        Outcome r = u.run("TYPERATE.EXE", {}, c.keys);
        EXPECT_EQ(r.result.term, c.end) << c.budget;
        EXPECT_EQ(u.cmos(0x13), c.saved) << c.budget;
    }
    // The setting is refused while the machine is being built, so the line after the constructor
    // is reached only when no exception came. The message must name the setting.
    try {
        FormUtility bad(pcsim::testing::virtual_profile() + "\n[faults]\nform_heap_bytes = -1\n");
        ADD_FAILURE() << "a negative budget was taken";
    } catch (const pcsim::MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("form_heap_bytes"), std::string::npos) << e.what();
    }
}

TEST(FormUtilities, CommandLineAndHelp) {
    FormUtility u;
    Outcome v = u.run("TYPERATE.EXE", {"/v"}, "");
    EXPECT_EQ(v.result.exit_code, 0);
    EXPECT_EQ(v.out, "TYPERATE   1.09   06/08/90   VEBL\r\n");
    EXPECT_EQ(u.run("DISKWAIT.EXE", {"/V"}, "").out, "DISKWAIT   1.00   08/23/90   VEBL\r\n");

    // The script stops after F1, so the help window is still on the screen when the rows are read.
    // "Down" in the next run moves to the Fast field first, which selects the other help section.
    Outcome help = u.run("DISKWAIT.EXE", {}, "F1");
    EXPECT_TRUE(shows(help, "Hard disk boot delay.")) << "section #HELP48";
    Outcome fast = u.run("TYPERATE.EXE", {}, "Down F1");
    EXPECT_TRUE(shows(fast, "Fast keyboard speed.")) << "section #HELP30";

    FormUtility without(pcsim::testing::virtual_profile(), false);
    Outcome none = without.run("TYPERATE.EXE", {}, "F1");
    EXPECT_FALSE(shows(none, "Normal keyboard speed."));
    EXPECT_TRUE(shows(none, "ESC")) << "the help library's error box";
}

}  // namespace
