// The help window: placement beside the field, its keys, the status-line part of a help text,
// automatic help, help-type screens; status popups: the delay before they appear, the spinner, the
// least time shown, and nesting.

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// No leading 01h, so the whole text belongs to the window: an empty line and one with words, two
// lines in all.
const char kShortHelp[] = "\nType a name.";

// Each test starts after cui_init has run. help_top gives -1 while no title is on the screen,
// which is how the tests tell open from closed.
class CuiHelp : public CuiTest {
  protected:
    CuiHelp() { EXPECT_EQ(cui_init(0), 0); }

    // The help window's top row, found by its title.
    int help_top() { return find_row(" Help "); }
};

// The spy hooks the BIOS keyboard interrupt and looks at the screen at a blocking read (AH=0)
// before passing it on, so it sees what stands there while the program takes the next key. Esc is
// sent twice: the first closes the window, the second ends the run with code 2.
TEST_F(CuiHelp, F1OpensTheWindowBelowAFieldInTheUpperHalfAndEscClosesIt) {
    char* a = buffer("", 8);
    cui_handle h = dialog({field(kCuiText, "Name", a, 8, 8, 0, nullptr, kShortHelp)});
    EXPECT_EQ(text(0, 72, 79), "F1=Help");
    const std::string before = dump();
    keys("F1 Esc Esc");
    // Take the picture while the window is up: at the second Esc's read.
    std::string during;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x00 && during.empty() && find_row(" Help ") >= 0) during = dump();
        next(r);
    });
    cui_result r = run(h);
    // The hook refers to locals of this test, so it has to go before they do.
    m().unhook(spy);
    EXPECT_EQ(r.code, 2) << "the first Esc only closed the help window";
    ASSERT_FALSE(during.empty());
    // Two text lines (an empty one and the text): height 6, ending two rows above the bottom.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = during.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(during.substr(at, nl - at));
    int top = -1;
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[size_t(i)].find(" Help ") != std::string::npos) top = i;
    // 25 rows less height 6 and the two rows below it give top 17. The empty line is at top + 1,
    // the words at top + 2, the separator at top + 3 and Ok at top + 4.
    EXPECT_EQ(top, 25 - 6 - 2) << during;
    EXPECT_NE(lines[size_t(top + 2)].find("Type a name."), std::string::npos) << during;
    EXPECT_NE(lines[size_t(top + 4)].find("\u25BAOk\u25C4"), std::string::npos) << during;
    // find counts bytes, which equals the column as long as only single-byte characters stand left
    // of the frame.
    EXPECT_EQ(lines[size_t(top)].find("\u2554"), 22u) << "column 22";
    EXPECT_EQ(help_top(), -1) << "closed again";
    EXPECT_EQ(dump().substr(81), before.substr(81)) << "all but the F1 label, blanked when the run ends";
}

// The clock is put where the window will cover it. Its seconds show that the value went on through
// the three-second pause, the blank cells that it was not drawn over the window.
TEST_F(CuiHelp, RunningClockUnderTheWindowIsNotDrawnOverIt) {
    cui_time t{12, 0, 0};
    cui_field_def* clock = field(kCuiTime, "Clock", &t, 8, 8, kCuiRunningClock | kCuiNotSelectable);
    clock->label_row = 14;
    clock->label_col = 25;
    cui_handle h = dialog({field(kCuiText, "Name", buffer("", 8), 8, 8, 0, nullptr, kShortHelp), clock});
    const int row = find_row("Clock"), col = find_col(row, "Clock") + 6;
    ASSERT_EQ(text(row, col, col + 8), "12:00:00") << dump();
    keys("F1 pause 3s Esc Esc");
    std::string under;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x00 && under.empty() && help_top() >= 0) under = text(row, col, col + 8);
        next(r);
    });
    EXPECT_EQ(run(h).code, 2);
    m().unhook(spy);
    EXPECT_GE(t.second, 3) << "the clock ran on";
    EXPECT_EQ(under, std::string(8, ' ')) << "the window's text row stayed as drawn";
}

// Only the last of twelve fields, reached with Ctrl+End, has a help text. It has more rows above
// than below, so the window goes to row 3; six rows high, it ends at row 8 and need not be
// shortened.
TEST_F(CuiHelp, ShortHelpBesideAFieldInTheLowerHalfStartsAtRowThree) {
    std::vector<cui_field_def*> fs;
    for (int i = 0; i < 12; ++i) {
        fs.push_back(field(kCuiText, "F", buffer("", 2), 2, 2, 0, nullptr, i == 11 ? kShortHelp : nullptr));
        fs.back()->label_row = int16_t(i + 1);
    }
    cui_handle h = dialog(fs);
    int help_row = -1;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x00 && help_row < 0) help_row = help_top();
        next(r);
    });
    keys("Ctrl+End F1 Esc Esc");
    EXPECT_EQ(run(h).code, 2);
    m().unhook(spy);
    EXPECT_EQ(help_row, 3);
}

TEST_F(CuiHelp, StatusLinePartOfAHelpText) {
    // The escape ends at the S because that is no hex digit; a text beginning with A to F would be
    // taken into the byte's value.
    static const char kHelp[] = "\x01Short status text\nLine one\nLine two\nLine three";
    char* a = buffer("", 8);
    cui_handle h = dialog({field(kCuiText, "Name", a, 8, 8, 0, nullptr, kHelp)});
    keys("Esc");
    run(h);
    EXPECT_EQ(text(24, 0, 17), "Short status text");
    EXPECT_EQ(attr(24, 40), 0x9B);
    // F1: only the long part is in the window: three lines, height 7.
    int top = -1, bottom_text = -1;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        // Assigns and tests in one go: top stays -1 until a read finds the window, then both rows
        // are taken once from the same picture.
        if (r.ah() == 0x00 && top < 0 && (top = help_top()) >= 0) bottom_text = find_row("Line three");
        next(r);
    });
    keys("F1 Esc Esc");
    run(h);
    m().unhook(spy);
    // Three lines make height 7, so top is 16, and the last line is the third text row.
    EXPECT_EQ(top, 25 - 7 - 2);
    EXPECT_EQ(bottom_text, top + 3);
    EXPECT_EQ(find_row("Short status text", 0, 24), -1) << "not in the window";
}

// Without 01h in front the text has no status part, so all eighty cells of row 24 are blank.
TEST_F(CuiHelp, PlainHelpLeavesTheStatusLineBlank) {
    char* a = buffer("", 8);
    cui_handle h = dialog({field(kCuiText, "Name", a, 8, 8, 0, nullptr, kShortHelp)});
    keys("Esc");
    run(h);
    EXPECT_EQ(text(24), std::string(80, ' '));
}

// On a screen of this type F1 gives one 50 Hz tone and no window. The mark is taken after the
// display, so only tones of the run count.
TEST_F(CuiHelp, HelpTypeScreenOnlyBeeps) {
    char* a = buffer("", 8);
    cui_field_def* f = field(kCuiText, "Name", a, 8, 8, 0, nullptr, kShortHelp);
    cui_handle h = cui_create(kCuiHelpScreen, 0, "Screen six", nullptr, group(nullptr, {f}), ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    uint64_t from = mark();
    bool opened = false;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        opened = opened || help_top() >= 0;
        next(r);
    });
    keys("F1 Esc");
    EXPECT_EQ(run(h).code, 2);
    m().unhook(spy);
    EXPECT_FALSE(opened);
    auto beeps = tones(from);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].hz, 50u);
}

// Two keys mean two reads: the one for Tab sees the help of A, the one for Esc that of B. Esc ends
// the run at once, since an automatic window has no keys of its own.
TEST_F(CuiHelp, AutomaticHelpFollowsTheFocus) {
    char* a = buffer("", 8);
    char* b = buffer("", 8);
    cui_field_def* fa = field(kCuiText, "A", a, 8, 8, 0, nullptr, "\nHelp of A");
    cui_field_def* fb = field(kCuiText, "B", b, 8, 8, 0, nullptr, "\nHelp of B");
    cui_handle h = dialog({fa, fb}, "Auto", nullptr, kCuiAutoHelp);
    std::vector<std::string> seen;
    std::string window;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x00) {
            int row = find_row("Help of");
            seen.push_back(row < 0 ? "" : text(row, 24, 33));
            if (int top = help_top(); top >= 0 && window.empty())
                for (int k = 0; k < 7; ++k) window += text(top + k, 22, 77) + "\n";
        }
        next(r);
    });
    keys("Tab Esc");
    EXPECT_EQ(run(h).code, 2) << "Esc is not taken by an automatic help window";
    m().unhook(spy);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "Help of A");
    EXPECT_EQ(seen[1], "Help of B");
    EXPECT_EQ(text(0, 72, 79), "       ") << "no F1 label with automatic help";
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window.find("Ok"), std::string::npos) << "no Ok button";
    // Each row in the string is 55 cells and a newline, 56 bytes, so 6 * 56 is the left corner of
    // the seventh row. text gives one byte per cell here, so the corner can be compared as a
    // character code.
    EXPECT_EQ(uint8_t(window[size_t(6 * 56)]), 0xC8) << "five text rows and the frame: height 7";
}

TEST_F(CuiHelp, FieldUnderTheAutomaticWindowIsDrawnWholeWhenTheWindowMoves) {
    // Fifteen fields reaching under the window; Ctrl+End focuses the last one, which the window
    // covers, so the window moves above it.
    static char labels[15][8];
    std::vector<cui_field_def*> fs;
    for (int i = 0; i < 15; ++i) {
        std::snprintf(labels[i], sizeof labels[i], "F%02d", i);
        fs.push_back(field(kCuiText, labels[i], buffer("abcdefghijklmnopqrstuvwxyzABCD", 30), 30, 30, 0,
                           nullptr, "\nHelp of a field"));
    }
    cui_handle h = dialog(fs, "Auto", nullptr, kCuiAutoHelp);
    const int row = find_row("F14");
    const int col = find_col(row, "F14") + 4;
    ASSERT_GE(row, 0) << dump();
    uint8_t focus = 0, plain = 0;
    std::string when_focused;
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x00 && when_focused.empty() && keys_left() == 0) {
            when_focused = dump();
            focus = attr(row, col);
            plain = attr(row - 1, col);
            // The first cell gives the colour that the whole field must have. A cell that differs
            // adds a message to the picture, which the search further down finds and the failure
            // prints.
            for (int c = col; c < col + 30; ++c)
                if (attr(row, c) != focus) when_focused += "not highlighted at column " + std::to_string(c);
        }
        next(r);
    });
    keys("Ctrl+End Esc");
    EXPECT_EQ(run(h).code, 2);
    m().unhook(spy);
    ASSERT_FALSE(when_focused.empty());
    // Without this a field drawn with no highlight at all would pass the next check.
    EXPECT_NE(focus, plain) << when_focused;
    EXPECT_EQ(when_focused.find("not highlighted"), std::string::npos) << when_focused;
    EXPECT_LT(help_top(), row) << "the window moved above the field";
}

// Alt+F6 ends the window's own key loop, so Tab moves the focus to B, the x is typed there and
// Enter ends the run with code 1.
TEST_F(CuiHelp, AltF6LeavesTheWindowOpenAndItFollows) {
    char* a = buffer("", 8);
    char* b = buffer("", 8);
    cui_field_def* fa = field(kCuiText, "A", a, 8, 8, 0, nullptr, "\nHelp of A");
    cui_field_def* fb = field(kCuiText, "B", b, 8, 8, 0, nullptr, "\nHelp of B");
    cui_handle h = dialog({fa, fb});
    keys("F1 Alt+F6 Tab \"x\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_STREQ(b, "x") << "the keys went to the fields again";
}

class CuiStatus : public CuiTest {
  protected:
    CuiStatus() { EXPECT_EQ(cui_init(0), 0); }
    uint32_t ticks() { return m().mem().read32(0x46C); }
    // Lets machine time pass (the timer tick runs the popups).
    void wait_ticks(uint32_t n) {
        uint32_t end = ticks() + n;
        while (ticks() < end) m().idle();
    }
};

// Takes one text through four stages: hidden before its delay is over, looked at on both sides of
// the delay (30 and 40 ticks around 36), watched while its spinner turns, and hidden soon after it
// appears.
TEST_F(CuiStatus, PopupAppearsOnlyAfterTwoSecondsAndStaysAtLeastAsLong) {
    cui_handle h = cui_create(kCuiDialog, 0, "Under", nullptr, group("Body", {}), ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    const std::string before = dump();
    static const char kWait[] = "  Please wait ...  ";
    cui_status_show(kWait);
    uint32_t t0 = ticks();
    cui_status_hide();
    EXPECT_EQ(ticks(), t0) << "never drawn: hide returns at once";
    EXPECT_EQ(dump(), before);

    cui_status_show(kWait);
    wait_ticks(30);
    EXPECT_EQ(find_row("Please wait"), -1);
    wait_ticks(10);
    int row = find_row("Please wait");
    // The box is 5 rows high and 23 wide: the 19 characters of the text and two more on each side.
    // The words stand in its third row; the 4 taken off the column are those two and the text's
    // own two leading blanks.
    ASSERT_EQ(row, (25 - 5) / 2 + 2) << dump();
    const int col = find_col(row, "Please wait") - 4;
    EXPECT_EQ(col, (80 - 23) / 2);
    EXPECT_EQ(ch(row - 2, col), 0xC9);
    EXPECT_EQ(attr(row, col + 4), 0xF0) << "colour set 3: a dialog is open, the nesting counter is even";
    // The spinner turns every four ticks at the top right inside the frame.
    std::set<uint8_t> spins;
    // Four looks at intervals of four ticks catch each shape once, wherever the turn begins.
    for (int i = 0; i < 4; ++i) {
        wait_ticks(4);
        spins.insert(ch(row - 1, col + 23 - 3));
    }
    EXPECT_EQ(spins, (std::set<uint8_t>{0xB3, '/', 0xC4, '\\'}));
    cui_status_hide();
    EXPECT_EQ(dump(), before);

    // Shown and hidden at once: hide waits until it has been up for 36 ticks.
    cui_status_show(kWait);
    wait_ticks(38);
    ASSERT_GE(find_row("Please wait"), 0);
    uint32_t shown = ticks();
    cui_status_hide();
    // The popup came up after about 36 of the 38 ticks, so some two of its 36 are gone and 34
    // remain.
    EXPECT_GE(ticks() - shown, 34u);
    EXPECT_EQ(find_row("Please wait"), -1);
}

// Counts live blocks against the number at the start. Showing allocates at once, long before
// anything is drawn, so the tick only draws into memory that is already there. A popup that is put
// away keeps its buffer until its own hide.
TEST_F(CuiStatus, BackgroundIsAllocatedWhenShownAndNeverByTheTick) {
    std::set<void*>& live = Services::get().live;
    const size_t before = live.size();
    cui_status_show("Busy");
    EXPECT_EQ(live.size(), before + 1) << "the background buffer comes with the popup";
    wait_ticks(40);
    ASSERT_GE(find_row("Busy"), 0);
    cui_status_show("Nested");  // its own buffer; the first popup is put away when it appears
    wait_ticks(40);
    ASSERT_EQ(find_row("Busy"), -1);
    EXPECT_EQ(live.size(), before + 2);
    cui_status_hide();
    wait_ticks(2);
    ASSERT_GE(find_row("Busy"), 0) << "drawn again into the buffer it kept";
    EXPECT_EQ(live.size(), before + 1);
    cui_status_hide();
    EXPECT_EQ(live.size(), before);
}

TEST_F(CuiStatus, NestedPopupPutsTheFirstAwayUntilItIsHidden) {
    static const char kFirst[] = "First popup";
    static const char kSecond[] = "Second";
    cui_status_show(kFirst);
    wait_ticks(40);
    ASSERT_GE(find_row("First popup"), 0);
    cui_status_show(kSecond);
    wait_ticks(40);
    EXPECT_EQ(find_row("First popup"), -1) << "written back when the second appeared";
    EXPECT_GE(find_row("Second"), 0);
    // Hide removes the second popup itself, but the first comes back only with a tick, hence the
    // wait before looking for it.
    cui_status_hide();
    EXPECT_EQ(find_row("Second"), -1);
    wait_ticks(2);
    EXPECT_GE(find_row("First popup"), 0) << "drawn again at the next tick";
    cui_status_hide();
}

// A hide that waited for the popup's own count alone would never return here, because that count
// has stopped; the limit shows that the wait ends all the same.
TEST_F(CuiStatus, HideWhileAScreenWaitsToBeDisplayedOverThePopupReturns) {
    const std::string before = dump();
    cui_status_show("Busy");
    wait_ticks(40);
    ASSERT_GE(find_row("Busy"), 0);
    // The popup no longer belongs to the top screen, so the tick stops counting for it.
    cui_handle h = cui_create(kCuiInfoBox, 0, "Next", nullptr, group("Top", {}), ok_cancel());
    ASSERT_GE(h, 100);
    const uint32_t t0 = ticks();
    cui_status_hide();
    EXPECT_LE(ticks() - t0, 37u) << "at most the popup's 36 ticks";
    EXPECT_EQ(dump(), before);
}

// Ten entries are the limit. The eleventh popup takes over the tenth's entry, so ten hides are
// enough for eleven shows, and the last comparison proves that neither left cells behind.
TEST_F(CuiStatus, PopupPastTheTenthTakesTheTopEntryAndPutsItsPopupAway) {
    const std::string before = dump();
    static const char* const kTexts[11] = {"P0", "P1", "P2", "P3",    "P4",      "P5",
                                           "P6", "P7", "P8", "Tenth", "Eleventh"};
    for (int i = 0; i < 10; ++i) cui_status_show(kTexts[i]);
    wait_ticks(40);
    ASSERT_GE(find_row("Tenth"), 0);
    cui_status_show(kTexts[10]);
    wait_ticks(40);
    EXPECT_EQ(find_row("Tenth"), -1) << "written back when its entry was taken";
    EXPECT_GE(find_row("Eleventh"), 0);
    for (int i = 0; i < 10; ++i) cui_status_hide();
    EXPECT_EQ(dump(), before);
}

// A popup belongs to the screen that was on top when it was shown. Displaying another screen puts
// it away without ending it, and closing that screen lets a tick draw it again without a new show.
TEST_F(CuiStatus, DisplayingAScreenSuspendsThePopupOfTheOneBelow) {
    cui_handle a = cui_create(kCuiDialog, 0, "Under", nullptr, group("Body", {}), ok_cancel());
    ASSERT_EQ(cui_display(a), 0);
    cui_status_show("Busy");
    wait_ticks(40);
    ASSERT_GE(find_row("Busy"), 0);
    cui_handle b = cui_create(kCuiInfoBox, 0, "Over", nullptr, group("Top", {}), ok_cancel());
    ASSERT_EQ(cui_display(b), 0);
    wait_ticks(10);
    EXPECT_EQ(find_row("Busy"), -1) << "the popup belongs to the screen below";
    ASSERT_EQ(cui_close(b), 0);
    wait_ticks(2);
    EXPECT_GE(find_row("Busy"), 0);
    cui_status_hide();
}

TEST_F(CuiStatus, APopupShownOverASuspendedOneLeavesItForTheScreenBelow) {
    // The new popup takes an entry of its own even though the top entry is only suspended: taking
    // that entry would lose the popup of the screen below.
    cui_handle a = cui_create(kCuiDialog, 0, "Under", nullptr, group("Body", {}), ok_cancel());
    ASSERT_EQ(cui_display(a), 0);
    const std::string before = dump();
    cui_status_show("Below");
    wait_ticks(40);
    ASSERT_GE(find_row("Below"), 0);
    cui_handle b = cui_create(kCuiInfoBox, 0, "Over", nullptr, group("Top", {}), ok_cancel());
    ASSERT_EQ(cui_display(b), 0);
    cui_status_show("Above");
    wait_ticks(40);
    EXPECT_GE(find_row("Above"), 0);
    EXPECT_EQ(find_row("Below"), -1);
    // The upper screen's popup goes first, then that screen; only then can the lower one's popup
    // return, with a tick.
    cui_status_hide();
    ASSERT_EQ(cui_close(b), 0);
    wait_ticks(2);
    EXPECT_GE(find_row("Below"), 0) << "the first popup is back over its screen" << dump();
    cui_status_hide();
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace cuitest
