// Headless runs of MON_TST.EXE in virtual time: the configuration line, the subtests a machine
// offers, batch passes, the operator's answers, and the pictures probed while a screen waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios/graphics_screen.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/snapshots.hpp"
#include "platform/screen/png_test_reader.hpp"
#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::edited;
using pcsim::testing::virtual_profile;
using Outcome = tfwtest::ModuleOutcome;

// Swaps the chip line of the default profile, so chip("none") describes a machine that differs
// from virtual_profile() in nothing but its chip.
std::string chip(const std::string& c) {
    return virtual_profile("chip = \"82c452\"", "chip = \"" + c + "\"");
}

const std::string kMono = virtual_profile("monitor = \"color\"", "monitor = \"mono\"");
const std::string kTypeA = virtual_profile("eisa = true", "eisa = false");
// Built on kTypeA, so eisa is off here too and the two differ only in board_id. The definitions
// must stay in this order: these strings are set up top to bottom at run time.
const std::string kTypeB = edited(kTypeA, "board_id = 0xF9FF", "board_id = 0xFBFF");

class MonTst : public tfwtest::ModuleRun {
  public:
    explicit MonTst(const std::string& profile = virtual_profile())
        : ModuleRun(MON_TST_EXE, "MON_TST.EXE", "MON_SUBTEST_",
                    {"LINEARITY", "COLOR", "HATCH", "200", "350", "480", "768"}, profile) {}
    // The frame shown now; fails the test outside a graphics mode.
    pcsim::screen::IndexedFrame frame() {
        // ADD_FAILURE records the failure but lets the test go on, so an empty frame is returned.
        // Callers must check width and height with ASSERT_EQ before they read pixels, which stops
        // them on that empty frame.
        std::optional<pcsim::screen::IndexedFrame> f = pcsim::current_graphics_frame(m());
        if (!f) ADD_FAILURE() << "no graphics frame";
        return f.value_or(pcsim::screen::IndexedFrame{});
    }
    // Interactive run of one subtest, left waiting where the script runs dry.
    void wait_in(const char* subtest, const char* keys = "Down Enter") {
        // The default keys only start the subtest from the menu. With no key left to answer the
        // picture, the run ends with script_out set and the machine still showing it, ready to be
        // probed.
        only({subtest});
        Outcome r = run({"/i"}, keys);
        EXPECT_TRUE(r.script_out) << subtest << "\n" << r.log;
    }
};

TEST(MonTst, ConfigurationLineByMonitorAndChip) {
    struct Case {
        std::string profile;
        const char* line;
    } cases[] = {
        {virtual_profile(), "MON  Y - COLOR MONITOR - 82C452 CHIP SET\r\n"},
        {chip("82c451"), "MON  Y - COLOR MONITOR - 82C451 CHIP SET\r\n"},
        {chip("none"), "MON  Y - COLOR MONITOR\r\n"},
        {kMono, "MON  Y - MONO MONITOR - 82C452 CHIP SET\r\n"},
    };
    for (const Case& c : cases) {
        MonTst t(c.profile);
        Outcome r = t.run({"/c"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.line);
    }
    // The language comes from OPT_LANG in the machine's environment, so it has to be set before
    // the run.
    MonTst german;
    tfwtest::set_env(german.m(), "OPT_LANG", "DEU");
    EXPECT_EQ(german.run({"/c"}).out, "MON  Y - FARBMONITOR - 82C452 CHIPSATZ\r\n");
    MonTst banner;
    EXPECT_EQ(banner.run({"/v"}).out, "MON_TST  1.70  04/18/91 \r\n\r\n")
        << "the banner ends in its own newline";
}

// The 1024 x 768 screen needs an 82C452, a colour monitor and no type-B system-board video; the
// others are always offered (exit code 2: nothing run).
TEST(MonTst, OfferedSubtestsFollowTheMachine) {
    // AnotherMaker shows that a board other than type B can lose the screen too: with eisa off, id
    // 0x1234 is refused while 0xF9FF is accepted.
    struct Case {
        const char* name;
        std::string profile;
        bool offered_768;
    } cases[] = {
        {"Default", virtual_profile(), true},
        {"Chip451", chip("82c451"), false},
        {"NoChip", chip("none"), false},
        {"MonoMonitor", kMono, false},
        {"TypeABoard", kTypeA, true},
        {"TypeBBoard", kTypeB, false},
        {"AnotherMaker", edited(kTypeA, "board_id = 0xF9FF", "board_id = 0x1234"), false},
    };
    // With one subtest selected, the exit code tells whether it was offered: 0 when it ran and
    // passed, 2 when nothing ran. HATCH is the control, proving that the same machine can still
    // run something when 768 gives 2.
    for (const Case& c : cases) {
        MonTst t(c.profile);
        t.only({"768"});
        EXPECT_EQ(t.run({"/n"}).exit_code, c.offered_768 ? 0 : 2) << c.name;
        MonTst other(c.profile);
        other.only({"HATCH"});
        EXPECT_EQ(other.run({"/n"}).exit_code, 0) << c.name;
    }
}

TEST(MonTst, BatchRunShowsEachScreenTwoSecondsAndPasses) {
    MonTst t;
    // The machine's clock counts virtual nanoseconds, hence the division by 1e9; the host's speed
    // has no part in the result.
    const uint64_t start = t.m().now();
    Outcome r = t.run({"/n"}, "");
    const double seconds = double(t.m().now() - start) / 1e9;
    EXPECT_FALSE(r.script_out) << "a batch run never waits for a key";
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // Seven subtests: 2 s before each screen, 2 s for each of its 9 prompts and the 768 notice.
    EXPECT_GE(seconds, 7 * 2 + 10 * 2);
    // The waits add up to 34 s, COLOR giving three of the nine prompts and the other six subtests
    // one each. The upper bound of 54 s leaves 20 s for everything else the run does.
    EXPECT_LT(seconds, 7 * 2 + 10 * 2 + 20);
}

// A batch prompt clears three rows and shows the screen's title alone, no answer line under it: the
// snapshot of its wait shows rows 20-23 as these cells drawn on this machine.
TEST(MonTst, BatchPromptShowsOnlyTheTitle) {
    pcsim::drives::ScratchDir dir("mon-prompt");
    ::setenv(pcsim::kSnapshotsVariable, dir.path().c_str(), 1);
    MonTst t;
    t.only({"LINEARITY"});
    Outcome r = t.run({"/n"}, "");
    ::unsetenv(pcsim::kSnapshotsVariable);
    // The variable is already unset here, so a failed assertion cannot leave snapshots switched on
    // for the tests that follow.
    ASSERT_EQ(r.exit_code, 0) << r.log;
    // Each row string is 48 cells: one "H" of the page in column 0, the 45 columns of the prompt,
    // then two more "H". The title row adds up the same way, 1 + 14 + 15 + 16 + 2.
    const std::string blank = "H" + std::string(45, ' ') + "HH";
    const std::string rows[] = {std::string(48, 'H'), blank,
                                "H" + std::string(14, ' ') + "CHECK LINEARITY" + std::string(16, ' ') + "HH",
                                blank};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 48; ++col) {
            // Text memory holds 80 cells a row and two bytes a cell, so row 20, column 0 lies at
            // B8000h + 1600 * 2 = B8C80h. The character goes in the low byte and attribute 07h in
            // the high byte.
            const uint32_t cell = 0xB8000u + uint32_t((20 + row) * 80 + col) * 2u;
            t.m().mem().write16(cell, uint16_t(0x0700 | uint8_t(rows[row][size_t(col)])));
        }
    }
    t.m().mem().write16(0x450, 0);  // the cursor out of the way, at the top left
    // The expected picture comes from the same machine after the run, so font and palette need no
    // copy in the test. Only the rows drawn above matter, since region() cuts away the rest.
    const pcsim::screen::Image want = pcsim::monitor_picture(t.m());
    // Text rows 20-23 at 16 lines a row, 48 cells of 9 pixels.
    auto region = [](const pcsim::screen::Image& img) {
        // A picture of another size, such as a graphics screen, gives an empty vector and so
        // cannot match the cut-out of a 720 x 400 text picture.
        std::vector<uint8_t> px;
        if (img.width != 720 || img.height != 400) return px;
        for (int y = 20 * 16; y < 24 * 16; ++y) {
            // Three bytes a pixel make 2160 bytes a line, of which the first 48 * 9 * 3 = 1296 are
            // kept.
            const auto line = img.rgb.begin() + (size_t(y) * 720) * 3;
            px.insert(px.end(), line, line + 48 * 9 * 3);
        }
        return px;
    };
    int matches = 0;
    // Each equal picture adds 1. A sum of 0 means the prompt looked different, and 2 or more that
    // it was kept more than once.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        matches += region(pcsim::screen::read_png_rgb(e.path())) == region(want);
    EXPECT_EQ(matches, 1) << "the prompt's wait shows its rows as drawn here once";
}

// The batch run's graphics pictures, kept as snapshots in the order of the subtests.
TEST(MonTst, BatchRunKeepsItsPicturesAsSnapshots) {
    pcsim::drives::ScratchDir dir("mon-snapshots");
    ::setenv(pcsim::kSnapshotsVariable, dir.path().c_str(), 1);
    MonTst t;
    Outcome r = t.run({"/n"}, "");
    ::unsetenv(pcsim::kSnapshotsVariable);
    EXPECT_EQ(r.exit_code, 0) << r.log;
    std::vector<std::filesystem::path> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) shots.push_back(e.path());
    // directory_iterator gives no fixed order; sorting by path brings back the order of the run,
    // which the expected list depends on.
    std::sort(shots.begin(), shots.end());
    std::vector<std::pair<int, int>> graphics;
    for (const auto& shot : shots) {
        pcsim::screen::Image img = pcsim::screen::read_png_rgb(shot);
        // Text pictures are 720 wide and are dropped. The two 640 x 200 entries expected below are
        // HATCH and 200, in that order.
        if (img.width != 720) graphics.emplace_back(img.width, img.height);
    }
    const std::vector<std::pair<int, int>> expected = {
        {640, 200}, {640, 200}, {640, 350}, {640, 480}, {1024, 768}};
    EXPECT_EQ(graphics, expected);
}

TEST(MonTst, OperatorAnswersDecideEachSubtest) {
    struct Case {
        const char* subtest;
        const char* keys;
        bool passed;
    } cases[] = {
        {"LINEARITY", "Enter", true},
        {"LINEARITY", "x Esc", false},  // other keys beep
        {"COLOR", "Enter Enter Enter", true},
        {"HATCH", "Esc", false},
        {"200", "Enter", true},
        {"480", "Esc", false},
        {"768", "Enter Enter", true},  // the notice's Enter, then the picture's
        {"768", "Enter Esc", false},
    };
    for (const Case& c : cases) {
        MonTst t;
        t.only({c.subtest});
        // "Down Enter" starts the subtest and the last Esc leaves the program. A subtest that took
        // one key too many would swallow that Esc, and the script would run dry, which the
        // script_out check catches.
        Outcome r = t.run({"/i"}, (std::string("Down Enter ") + c.keys + " Esc").c_str());
        EXPECT_FALSE(r.script_out) << c.subtest << " " << c.keys;
        EXPECT_EQ(r.exit_code, c.passed ? 0 : 1) << c.subtest << " " << c.keys << "\n" << r.log;
    }
}

// Rejecting the green field ends COLOR: the blue field never takes the key that ends the run.
TEST(MonTst, ColorStopsAtTheFirstRejectedField) {
    MonTst t;
    t.only({"COLOR"});
    // After the start, Enter accepts the first field, the first Esc rejects the second, and the
    // last Esc ends the run. A third field would use up that last Esc and leave the script dry.
    Outcome r = t.run({"/i"}, "Down Enter Enter Esc Esc");
    EXPECT_FALSE(r.script_out) << r.log;
    EXPECT_EQ(r.exit_code, 1);
}

TEST(MonTst, LinearityPageAndPromptRows) {
    MonTst t;
    t.wait_in("LINEARITY");
    // Counts cells equal to "H" in attribute 07h over the whole 4 KB page: 2048 cells, 48 more
    // than the 80 x 25 on view, so the fill past the screen is checked as well.
    int h = 0;
    for (uint16_t i = 0; i < 2048; ++i) h += t.m().mem().read16(0xB8000u + i * 2u) == 0x0748;
    // The prompt's four rows (20-23) cover 45 columns from column 1; its text keeps one "H" in 07h.
    EXPECT_EQ(h, 2048 - 4 * 45 + 1);
    EXPECT_EQ(tfwtest::row(t.m(), 21, 0, 48),
              "H" + std::string(14, ' ') + "CHECK LINEARITY" + std::string(16, ' ') + "HH");
    EXPECT_EQ(tfwtest::row(t.m(), 22, 0, 8), "H PRESS ");
    EXPECT_EQ(tfwtest::row(t.m(), 24), std::string(80, 'H'));
    // Rows 19 and 24 touch the prompt above and below, so whole rows of "H" show that it cleared
    // nothing outside its own four.
    EXPECT_EQ(tfwtest::row(t.m(), 19), std::string(80, 'H'));
    EXPECT_EQ(tfwtest::row(t.m(), 24), std::string(80, 'H'));
}

TEST(MonTst, BordersFollowTheMode) {
    struct Case {
        const char* subtest;
        int width, height;
    } cases[] = {{"200", 640, 200}, {"350", 640, 350}, {"480", 640, 480}};
    // Corners and edges must be colour 15 and the pixels next to them 0, which pins the frame to
    // the outermost pixels and to a thickness of one. For 200 lines the last row is 199.
    for (const Case& c : cases) {
        MonTst t;
        t.wait_in(c.subtest);
        pcsim::screen::IndexedFrame f = t.frame();
        ASSERT_EQ(f.width, c.width);
        ASSERT_EQ(f.height, c.height);
        const int last = c.height - 1;
        for (int x : {0, 1, 320, 639}) {
            EXPECT_EQ(f.at(x, 0), 15) << c.subtest << " x " << x;
            EXPECT_EQ(f.at(x, last), 15) << c.subtest << " x " << x;
        }
        for (int y : {1, c.height / 2, last - 1}) {
            EXPECT_EQ(f.at(0, y), 15) << c.subtest << " y " << y;
            EXPECT_EQ(f.at(639, y), 15) << c.subtest << " y " << y;
            EXPECT_EQ(f.at(1, y), 0) << c.subtest << " y " << y;
            EXPECT_EQ(f.at(638, y), 0) << c.subtest << " y " << y;
        }
        EXPECT_EQ(f.at(320, c.height / 2), 0);
    }
}

TEST(MonTst, HatchLinesAndEllipseBox) {
    MonTst t;
    t.wait_in("HATCH");
    pcsim::screen::IndexedFrame f = t.frame();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 200);
    // Vertical lines are two pixels wide and 60 apart: 19-20, 79-80 and so on to 619-620. Row 10
    // is used because no horizontal line crosses it.
    for (int x = 19; x < 640; x += 60) {
        EXPECT_EQ(f.at(x, 10), 1) << x;
        EXPECT_EQ(f.at(x + 1, 10), 1) << x;
        EXPECT_EQ(f.at(x + 2, 10), 0) << x;
    }
    // Seven horizontal lines, one pixel high, at y 25 to 175.
    for (int y = 25; y < 176; y += 25) {
        EXPECT_EQ(f.at(5, y), 1) << y;
        EXPECT_EQ(f.at(5, y + 1), 0) << y;
    }
    EXPECT_EQ(f.at(5, 200 - 25), 1) << "y 175 is below 176";
    EXPECT_EQ(f.at(5, 10), 0);
    // The ellipse, away from the hatch's lines, fills its box (271,80)-(367,120) edge to edge.
    int left = 640, right = -1, top = 200, bottom = -1;
    // Finds the extent of the lit pixels after leaving out rows and columns that belong to the
    // hatch, such as row 75 or columns 319 and 320; otherwise those lines would count as ellipse.
    for (int y = 60; y <= 140; ++y) {
        if (y % 25 == 0) continue;
        for (int x = 200; x <= 440; ++x) {
            if ((x - 19) % 60 < 2 || !f.at(x, y)) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(top, 80);
    EXPECT_EQ(bottom, 120);
    // The ellipse is widest at row 100, halfway between 80 and 120, and that row is skipped as a
    // hatch line. The sides are therefore measured on neighbouring rows and get two pixels of
    // slack, while top and bottom must be exact.
    EXPECT_LE(left, 273);
    EXPECT_GE(left, 271);
    EXPECT_GE(right, 365);
    EXPECT_LE(right, 367);
    // This point is inside the ellipse and off the hatch: 11 of 48 pixels from the centre across
    // and 10 of 20 down.
    EXPECT_EQ(f.at(330, 110), 0) << "an outline";
}

TEST(MonTst, Border768) {
    MonTst t;
    // The extra Enter dismisses the notice that comes before the picture.
    t.wait_in("768", "Down Enter Enter");
    pcsim::screen::IndexedFrame f = t.frame();
    ASSERT_EQ(f.width, 1024);
    ASSERT_EQ(f.height, 768);
    // Besides the corners, the columns include both sides of an 8-pixel boundary (7 and 8) and the
    // start of the last group of eight (1016).
    for (int x : {0, 7, 8, 500, 1016, 1023}) {
        EXPECT_EQ(f.at(x, 0), 15) << x;
        EXPECT_EQ(f.at(x, 767), 15) << x;
        EXPECT_EQ(f.at(x, 1), x == 0 || x == 1023 ? 15 : 0) << x;
    }
    for (int y : {1, 384, 766}) {
        EXPECT_EQ(f.at(0, y), 15) << y;
        EXPECT_EQ(f.at(1023, y), 15) << y;
        EXPECT_EQ(f.at(1, y), 0) << y;
        EXPECT_EQ(f.at(1022, y), 0) << y;
    }
}

TEST(MonTst, BatchRunLeavesTextModeAndVectors) {
    MonTst t;
    Outcome r = t.run({"/n"}, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(t.vectors_left_changed(), "");
    // The byte at 40:49h is the BIOS's record of the current video mode.
    EXPECT_EQ(t.m().mem().read8(0x449), 3) << "text mode 3 back";
}

}  // namespace
