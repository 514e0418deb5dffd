// Whole runs of VID_TST.EXE on machines of their own: the configuration line, which subtests a
// machine offers, non-interactive passes, and the operator's answers from a key script.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/vid_tst/vid_rate.hpp"
#include "platform/dos/exec.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/runtime/snapshots.hpp"
#include "platform/screen/png_test_reader.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using pcsim::testing::edited;
using pcsim::testing::virtual_profile;
using tfwtest::DosMachine;

// Runs VID_TST.EXE as a whole program on simulated machines and judges it by exit code, redirected
// output, final screen, error log and snapshots. A test edits the profile text, builds a
// VidMachine from it, may narrow the run to one subtest through these variables, and calls run
// with a command line and a key script. Settings must be made before run, which starts the program
// and returns when it ends. In these tests exit code 0 means success, 1 a failure or a stop by the
// operator, and 2 that nothing was run. The array's order is the subtest numbering: subtest n is
// entry n - 1.
const char* const kSubtestVars[16] = {
    "VID_SUBTEST_DAC",       "VID_SUBTEST_SEQ",   "VID_SUBTEST_GRAPH_REG", "VID_SUBTEST_ATTR_REG",
    "VID_SUBTEST_GEN_REG",   "VID_SUBTEST_CRT",   "VID_SUBTEST_EVGA",      "VID_SUBTEST_VRAM",
    "VID_SUBTEST_INTERRUPT", "VID_SUBTEST_MODE",  "VID_SUBTEST_XMODE",     "VID_SUBTEST_FONT",
    "VID_SUBTEST_ATTRIBUTE", "VID_SUBTEST_COLOR", "VID_SUBTEST_PATTERN",   "VID_SUBTEST_DAM",
};

struct RunResult {
    pcsim::dos::ExecResult result;
    // What the program wrote to standard output, handle 1.
    std::string out;
    std::string screen;  // the rows of the screen it left
};

// A machine with its own copy of the program on drive B. Output and error log land on the same
// drive, so each test sees only its own files.
class VidMachine {
  public:
    explicit VidMachine(const std::string& profile = virtual_profile()) : dm_(profile) {
        std::filesystem::copy_file(VID_TST_PROGRAM, dm_.drive_b() + "/VID_TST.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }
    // Only subtest n (1-16) selected; 0 keeps the defaults.
    void only(int n) {
        // only(6) sets VID_SUBTEST_CRT to Y and the other fifteen to N.
        for (int i = 0; i < 16; ++i) tfwtest::set_env(m(), kSubtestVars[i], n == 0 || n == i + 1 ? "Y" : "N");
    }
    RunResult run(std::vector<std::string> args, const char* keys = "pause 3600s") {
        // The keys are queued before the program starts, as nothing can be typed while exec runs.
        // The default script presses none.
        tfwtest::keys(m(), keys);
        RunResult r;
        {
            // Lives only as long as this block; the text is taken from it before it goes.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\VID_TST.EXE", args);
            r.out = out.text();
        }
        // Read after the program has ended, so this is what it left behind, one line of text for
        // each of the 25 rows.
        for (int row = 0; row < 25; ++row) r.screen += tfwtest::row(m(), row) + "\n";
        return r;
    }

  private:
    DosMachine dm_;
};

// Gives the profile's chip line, used both as the text to find and as its replacement.
std::string chip(const std::string& c) {
    return "chip = \"" + c + "\"";
}

TEST(VidTst, ConfigurationLineByMonitorAndChip) {
    struct Case {
        std::string profile, line;
    } cases[] = {
        {virtual_profile(), "VID  Y - COLOR MONITOR - 82C452 CHIP SET\r\n"},
        {virtual_profile(chip("82c452"), chip("82c451")), "VID  Y - COLOR MONITOR - 82C451 CHIP SET\r\n"},
        {virtual_profile(chip("82c452"), chip("none")), "VID  Y - COLOR MONITOR\r\n"},
        {virtual_profile("monitor = \"color\"", "monitor = \"mono\""),
         "VID  Y - MONO MONITOR - 82C452 CHIP SET\r\n"},
    };
    // With the chip "none" the last part of the line, its dash included, is missing altogether.
    for (const Case& c : cases) {
        VidMachine vm(c.profile);
        RunResult r = vm.run({"/c"});
        EXPECT_EQ(r.result.exit_code, 0);
        EXPECT_EQ(r.out, c.line);
    }
}

TEST(VidTst, FrameRateFromTimerCounts) {
    // The two sides of a rounding edge: 60 * 39666 = 2379960 still fits in 2380000, while 60 *
    // 39667 = 2380020 does not, so the division gives 59.
    EXPECT_EQ(vid_rate_of_ticks(39666), 60);
    EXPECT_EQ(vid_rate_of_ticks(39667), 59);
    EXPECT_EQ(vid_rate_of_ticks(0), 0) << "a time-out: no rate, no division";
    // Divides exactly: 70 * 34000 = 2380000.
    EXPECT_EQ(vid_rate_of_ticks(34000), 70);
}

TEST(VidTst, BannerOfSlashV) {
    VidMachine vm;
    RunResult r = vm.run({"/v"});
    EXPECT_EQ(r.out, "VID_TST 2.60  04/18/91\r\n");
}

// Exit code 2 (nothing run) when the subtest is not offered.
TEST(VidTst, OfferedSubtestsFollowTheMachine) {
    // Only the board's kind changes here, which is enough for the scan to pass it over.
    const std::string no_board = edited(
        virtual_profile(), "board = \"video\"            # the maker's video board", "board = \"scsi\"");
    const std::string mono = virtual_profile("monitor = \"color\"", "monitor = \"mono\"");
    const std::string type_b_no_eisa =
        edited(virtual_profile("eisa = true", "eisa = false"), "board_id = 0xF9FF", "board_id = 0xFBFF");
    const std::string type_a_no_eisa = virtual_profile("eisa = true", "eisa = false");
    struct Case {
        const char* name;
        std::string profile;
        // Whether subtests 7, 9, 11 and 16 are offered. In the cases below the first two go with a
        // known chip, 11 needs the 82C452 and a colour monitor, and 16 needs colour found through
        // the EISA video board.
        bool ext, irq, xmode, dam;
    } cases[] = {
        {"Default", virtual_profile(), true, true, true, true},
        {"Chip451", virtual_profile(chip("82c452"), chip("82c451")), true, true, false, true},
        {"NoChip", virtual_profile(chip("82c452"), chip("none")), false, false, false, true},
        {"NoVideoBoard", no_board, true, true, false, false},  // no colour flag without the board
        {"MonoMonitor", mono, true, true, false, false},
        {"TypeBBoard", type_b_no_eisa, true, true, false, false},
        {"TypeABoard", type_a_no_eisa, true, true, true, false},
    };
    for (const Case& c : cases) {
        const struct {
            int n;
            bool offered;
        } probes[] = {{7, c.ext}, {9, c.irq}, {11, c.xmode}, {16, c.dam}};
        // One run for each probe: with a single subtest selected, the exit code speaks for that
        // one alone.
        for (const auto& p : probes) {
            // A new machine each time, so no setting or screen carries over from the probe before.
            VidMachine vm(c.profile);
            vm.only(p.n);
            RunResult r = vm.run({"/n"});
            EXPECT_EQ(r.result.exit_code, p.offered ? 0 : 2) << c.name << " subtest " << p.n << "\n"
                                                             << r.screen;
        }
    }
}

TEST(VidTst, NonInteractiveRunPassesEverySubtestAndRestoresWhatItMay) {
    VidMachine vm;
    RunResult r = vm.run({"/n"});
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    // Subtest 16 is the last in the numbering, so its line on the final screen shows that the run
    // got that far.
    EXPECT_NE(r.screen.find("Direct Access Mode Test Passed"), std::string::npos) << r.screen;
    const pcsim::EndRecord* rec = vm.m().last_end_record();
    // An ASSERT, because the lines below read through the pointer.
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::string(rec->program), "VID_TST.EXE");
    // The record holds one bit for each vector, eight to a byte: vector 0Ah is bit 2 of byte 1. A
    // changed vector would point into a program that has ended.
    for (int v = 0; v < 256; ++v)
        EXPECT_FALSE(rec->vectors_changed[v / 8] & (1 << (v % 8))) << "vector " << v;
    // Bit 2 is dropped on both sides, so a difference in IRQ 2 alone passes and one in any other
    // line fails.
    EXPECT_EQ(rec->pic_mask_after[0] & ~0x04, rec->pic_mask_before[0] & ~0x04)
        << "only IRQ 2 may be left open";
    // Bit 0 of the second controller's mask is IRQ 8; setting it on both sides takes it out of the
    // comparison.
    EXPECT_EQ(rec->pic_mask_after[1] | 0x01, rec->pic_mask_before[1] | 0x01) << "IRQ 8 is the BIOS wait's";
    EXPECT_EQ(rec->port92_after, rec->port92_before);
}

// The same whole pass on the other chip, a mono monitor and a type-B board: whatever each offers passes.
TEST(VidTst, NonInteractiveRunPassesOnEachFixture) {
    struct Case {
        const char* name;
        std::string profile;
    } cases[] = {
        {"Chip451", virtual_profile(chip("82c452"), chip("82c451"))},
        {"MonoMonitor", virtual_profile("monitor = \"color\"", "monitor = \"mono\"")},
        {"TypeBBoard",
         edited(virtual_profile("eisa = true", "eisa = false"), "board_id = 0xF9FF", "board_id = 0xFBFF")},
    };
    for (const Case& c : cases) {
        VidMachine vm(c.profile);
        RunResult r = vm.run({"/n"});
        EXPECT_EQ(r.result.term, pcsim::TermType::normal) << c.name;
        EXPECT_EQ(r.result.exit_code, 0) << c.name << "\n" << r.screen;
        // The pattern subtest is looked for and not the direct access one, which the mono and
        // type-B machines don't offer.
        EXPECT_NE(r.screen.find("Pattern Test Passed"), std::string::npos) << c.name << "\n" << r.screen;
        // Looks at the final screen only; failures that have scrolled away or been cleared show in
        // the exit code.
        EXPECT_EQ(r.screen.find("Failed"), std::string::npos) << c.name << "\n" << r.screen;
    }
}

// The non-interactive mode subtest's snapshots, after the status line's screen: its 12 instruction
// screens and 90 pictures, the graphics modes' in table order at their own sizes (04h, 06h, 0Dh,
// 0Eh, 0Fh, 10h, 11h, 12h, 13h), every one read back by libpng.
TEST(VidTst, ModeSubtestSnapshotsAreItsScreensAndPictures) {
    // The variable belongs to the test process and not to the simulated machine, so it is removed
    // straight after the run to keep later tests from writing snapshots here.
    pcsim::drives::ScratchDir dir("vid-snapshots");
    ::setenv(pcsim::kSnapshotsVariable, dir.path().c_str(), 1);
    VidMachine vm;
    vm.only(10);
    RunResult r = vm.run({"/n"});
    ::unsetenv(pcsim::kSnapshotsVariable);
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    std::vector<std::filesystem::path> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) shots.push_back(e.path());
    // A directory is listed in no set order, and the sizes below are compared in sequence.
    std::sort(shots.begin(), shots.end());
    // One status screen, 12 instruction screens and 90 pictures make 103. An ASSERT, as the sizes
    // mean nothing with a wrong count.
    ASSERT_EQ(shots.size(), 1u + 12u + 90u);
    std::vector<std::pair<int, int>> graphics;
    int text = 0;
    // Starts at 1 to pass over the status line's screen.
    for (size_t i = 1; i < shots.size(); ++i) {
        pcsim::screen::Image img = pcsim::screen::read_png_rgb(shots[i]);
        // Text screens are 720 wide or 400 high, and no graphics mode in the table below has
        // either size.
        if (img.width == 720 || img.height == 400)
            ++text;
        else
            graphics.emplace_back(img.width, img.height);
    }
    // The pictures add up to 42; with 48 from the text modes that makes the 90.
    const struct {
        int width, height, pictures;
    } modes[] = {{320, 200, 2}, {640, 200, 2}, {320, 200, 16}, {640, 200, 8}, {640, 350, 4},
                 {640, 350, 4}, {640, 480, 2}, {640, 480, 2},  {320, 200, 2}};
    std::vector<std::pair<int, int>> expected;
    // Repeats the mode's size once for each of its pictures.
    for (const auto& m : modes) expected.insert(expected.end(), size_t(m.pictures), {m.width, m.height});
    EXPECT_EQ(graphics, expected);
    EXPECT_EQ(text, 12 + 48) << "the instruction screens and the three text modes' 16 pictures each";
}

TEST(VidTst, ShadowingWarningAnsweredWithEscEndsTheRun) {
    VidMachine vm(
        edited(virtual_profile(), "[post]", "[post]\ncmos = [ { register = 0x1D, value = 0x00 } ]"));
    // Esc is the only key in the script, so the run can't get past the warning by any other
    // answer.
    RunResult r = vm.run({"/i"}, "Esc");
    EXPECT_EQ(r.result.exit_code, 1) << r.screen;
}

// The first mode-0Dh picture rejected, and the operator stops at the error box.
TEST(VidTst, RejectedModePictureIsReportedAndStoppingEndsTheSubtest) {
    VidMachine vm;
    vm.only(10);
    // The test judges by ERROR.LOG, so logging is turned on.
    tfwtest::set_env(vm.m(), "OPT_LOGGING", "Y");
    std::string keys = "Down Enter";
    // Accepts everything before the first 0Dh picture: three text modes with a screen and 16
    // pictures each make 51, modes 04h and 06h with a screen and 2 pictures each make 6, and the
    // 0Dh screen is the last of the 58.
    for (int i = 0; i < 58; ++i) keys += " Enter";  // modes 01h, 03h, 07h, 04h, 06h and 0Dh's screen
    // The first Esc rejects the picture and the second answers the error box.
    keys += " Esc Esc pause 600s Esc";
    RunResult r = vm.run({"/i"}, keys.c_str());
    EXPECT_EQ(r.result.exit_code, 1) << r.screen;
    std::string log = tfwtest::read_file(vm.m(), "B:\\ERROR.LOG");
    EXPECT_NE(log.find("Video Mode 0dh Error"), std::string::npos) << log;
    // 0Eh is the mode after 0Dh, so an entry for it would mean that the subtest went on.
    EXPECT_EQ(log.find("Video Mode 0eh Error"), std::string::npos) << "the subtest ended";
}

// A planted fault, one subtest selected: its result and the text it logs.
TEST(VidTst, PlantedFaultsGiveTheirErrors) {
    struct Case {
        // A line of profile text that goes under [faults].
        const char* fault;
        const char* chip;
        int subtest;
        // Four rows expect 0 or differ by chip for a reason in the subtests: extension register
        // 02h has bit 7 ignored, register 21h has an empty mask on the 82C451, and a missing
        // vertical interrupt goes unnoticed on the 82C452, which polls the retrace instead.
        int exit_code;
        // For the frame counts, 2380000 / 39000 gives 61, which passes mode 12h's 60 but fails
        // mode 03h's 70; 41000 gives 58, which already fails against 60.
        const char* text;  // in the error log; "" for none
    } cases[] = {
        {"vga_stuck = { group = \"crtc\", index = 0x0C, bit = 2, value = 0 }", "82c452", 6, 1,
         "CRT controller registers error"},
        {"vga_stuck = { group = \"attr\", index = 0x10, bit = 4, value = 1 }", "82c452", 4, 1,
         "Attribute controller registers error"},
        {"vga_stuck = { group = \"misc\", bit = 2, value = 0 }", "82c452", 5, 1, "General registers error"},
        {"vga_stuck = { group = \"seq\", index = 2, bit = 3, value = 1 }", "82c452", 2, 1,
         "Sequencer registers error"},
        {"vga_stuck = { group = \"gc\", index = 5, bit = 6, value = 0 }", "82c452", 3, 1,
         "Graphics controller registers error"},
        {"vga_stuck = { group = \"ext\", index = 0x10, bit = 1, value = 0 }", "82c452", 7, 1,
         "Extended Registers Error"},
        {"vga_stuck = { group = \"ext\", index = 0x02, bit = 7, value = 0 }", "82c452", 7, 0, ""},
        {"vga_stuck = { group = \"ext\", index = 0x21, bit = 0, value = 1 }", "82c451", 7, 0, ""},
        {"vga_dac = \"state\"", "82c452", 1, 1, "DAC Palette Registers Error"},
        {"vga_dac = \"no_read_plus1\"", "82c452", 1, 1, "DAC Palette Registers Error"},
        {"vga_dac_stuck = { entry = 17, component = 2, bit = 5, value = 0 }", "82c452", 1, 1,
         "DAC Palette Registers Error"},
        {"vga_mask_stuck = { bit = 3, value = 1 }", "82c452", 1, 1, "DAC Palette Registers Error"},
        {"vga_plane_stuck = { plane = 1, bit = 7, value = 0, bytes = \"odd\" }", "82c452", 8, 1,
         "Video Memory Error at a000:0000"},
        {"vga_vertical_interrupt = \"none\"", "82c451", 9, 1, "Video Interrupt Error: No Interrupt"},
        {"vga_vertical_interrupt = \"none\"", "82c452", 9, 0, ""},
        {"vga_retrace = \"none\"", "82c452", 9, 1, "Video Interrupt Error: No Interrupt"},
        {"vga_frame_counts = 39000", "82c452", 9, 1, "The frame rate is 61. It should be 70."},
        {"vga_frame_counts = 41000", "82c452", 9, 1, "The frame rate is 58. It should be 60."},
    };
    for (const Case& c : cases) {
        // The section is added at the end, so the fault belongs to [faults] and to no earlier
        // section of the profile.
        std::string profile = virtual_profile(chip("82c452"), chip(c.chip)) + "\n[faults]\n" + c.fault + "\n";
        VidMachine vm(profile);
        vm.only(c.subtest);
        tfwtest::set_env(vm.m(), "OPT_LOGGING", "Y");
        RunResult r = vm.run({"/n"});
        EXPECT_EQ(r.result.exit_code, c.exit_code) << c.fault << "\n" << r.screen;
        std::string log = tfwtest::read_file(vm.m(), "B:\\ERROR.LOG");
        // With an empty text the exit code is the whole check.
        if (*c.text) {
            EXPECT_NE(log.find(c.text), std::string::npos) << c.fault << "\n" << log;
        }
    }
}

}  // namespace
