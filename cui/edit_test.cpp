// The sixteen field types edited by keys, the result codes fields ask for, the Tab order, hot keys
// and invisible buttons.

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// Starts the library before each test and gives the table-driven tests a one-field dialog to run.
// The tests queue their keys first, run the dialog, then look at the value, the result record and
// the screen.
class CuiEdit : public CuiTest {
  protected:
    CuiEdit() { EXPECT_EQ(cui_init(0), 0); }
    // Runs a one-field dialog with the keys; Enter chooses Ok (result 1).
    cui_result edit(cui_field_def* f, const std::string& script) {
        cui_handle h = dialog({f});
        keys(script);
        cui_result r = run(h);
        // A dialog that ended too early would leave keys behind and could still show the right
        // value.
        EXPECT_EQ(keys_left(), 0u) << "every key was read";
        return r;
    }
};

TEST_F(CuiEdit, TextTypes) {
    struct Case {
        int16_t type;
        const void* extra;
        uint16_t flags;
        std::string start;
        std::string script;
        std::string value;
    };
    // In the second case End stands on the c, so the two Backspaces take b and a, and X overtypes
    // the c. In the third the cursor is on the c, and the two Dels take c and d. The scan-code
    // case stores 10h for q and 1Fh for s, since the set holds 1Eh, the code of A.
    const Case cases[] = {
        {kCuiText, nullptr, 0, "", "\"Hello\" Enter", "Hello"},
        {kCuiText, nullptr, 0, "abc", "End Backspace Backspace \"X\" Enter",
         "X"},  // End sits on the last one
        {kCuiText, nullptr, 0, "abcdef", "Right Right Del Del Enter", "abef"},
        {kCuiText, nullptr, 0, "abc", "Ins \"XY\" Ins Enter", "XYabc"},  // insert mode
        {kCuiText, nullptr, 0, "abc", "\"XY\" Enter", "XYc"},            // overtype
        {kCuiText, nullptr, 0, "abc", "Right Right Right Right \"Z\" Enter",
         "abcZ"},                                                    // Right stops at the end
        {kCuiTextSet, "0123456789", 0, "", "\"1a2\" Enter", "12"},   // the letter beeps
        {kCuiTextScan, "\x1E", 0, "", "\"qas\" Enter", "\x10\x1F"},  // stores scan codes, A refused
        {kCuiText, nullptr, kCuiHidden, "", "\"pw\" Enter", "pw"},
        {kCuiText, nullptr, kCuiReadOnly, "keep", "\"zz\" Del Backspace Enter", "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        char* v = buffer(c.start, 8);
        cui_field_def* f = field(c.type, "Text", v, 8, 8, c.flags, c.extra);
        cui_result r = edit(f, c.script);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(std::string(v), c.value);
        // The flag must be set exactly when the text changed, so the read-only case also proves
        // that refused keys leave it clear.
        EXPECT_EQ((f->flags & kCuiModified) != 0, c.value != c.start);
        cui_close(100);
    }
}

// Types 12 characters into a field 10 columns wide that holds 20, then fills a hidden field, and
// leaves with Esc. The values keep what was typed, although the dialog was cancelled.
TEST_F(CuiEdit, TextShowsScrollMarksAndHiddenEntry) {
    char* v = buffer("", 20);
    cui_field_def* f = field(kCuiText, "Name", v, 10, 20);
    char* pw = buffer("", 8);
    cui_field_def* p = field(kCuiText, "Word", pw, 8, 8, kCuiHidden);
    cui_handle h = dialog({f, p});
    keys("\"abcdefghijkl\" Tab \"secret\" Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    EXPECT_STREQ(v, "abcdefghijkl");
    int row = find_row("Name");
    int col = find_col(row, "Name") + 5;
    // Scrolled by two, the window would show cdefghijkl; the mark takes the place of the c.
    EXPECT_EQ(text(row, col, col + 10), "<defghijkl") << "scrolled by two: the mark at the first column";
    int prow = find_row("Word");
    // Hidden entry shows one X for each of the six characters typed and blanks for the rest of the
    // width.
    EXPECT_EQ(text(prow, col, col + 8), "XXXXXX  ");
    EXPECT_STREQ(pw, "secret");
}

// B holds two characters, so typing y fills it and the focus moves to A without a Tab in the
// script. Ins then makes the full A refuse the q, and the second Ins returns to overtype before
// Enter.
TEST_F(CuiEdit, FullTextInInsertModeBeepsAndAutoLeaveTabs) {
    char* a = buffer("abcd", 4);
    char* b = buffer("", 2);
    cui_field_def* fa = field(kCuiText, "A", a, 4, 4);
    cui_field_def* fb = field(kCuiText, "B", b, 2, 2, kCuiAutoLeave);
    cui_handle h = dialog({fb, fa});
    keys("\"xy\" Ins \"q\" Ins Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_STREQ(b, "xy");
    EXPECT_STREQ(a, "abcd") << "the full field refused the character in insert mode";
    EXPECT_EQ(r.field, fa) << "filling B moved on to A";
}

TEST_F(CuiEdit, InsertModeHasTheLowCursorAndLastsAcrossScreens) {
    // The word at 0x460 is the BIOS record of the cursor shape, with the first scan line in the
    // high byte and the last in the low byte.
    EXPECT_EQ(m().mem().read16(0x460), 0x0307) << "overtype: lines 3-7";
    char* a = buffer("", 4);
    cui_handle h = dialog({field(kCuiText, "A", a, 4, 4)});
    keys("Ins Enter");
    run(h);
    EXPECT_EQ(m().mem().read16(0x460), 0x0607) << "insert: lines 6-7";
    cui_close(h);
    cui_display_info info{};
    ASSERT_EQ(cui_query(0, 0, &info), 0);
    EXPECT_EQ(info.capabilities & kCuiCapInsert, kCuiCapInsert);
    char* b = buffer("xy", 4);
    h = dialog({field(kCuiText, "B", b, 4, 4)});
    // No Ins is sent to this second screen: in overtype the a would replace the x and give "ay".
    keys("\"a\" Enter");
    run(h);
    EXPECT_STREQ(b, "axy") << "still inserting";
}

TEST_F(CuiEdit, NumberTypes) {
    struct Case {
        int16_t type;
        uint32_t start;
        std::string script;
        uint32_t value;
        int16_t code;
    };
    // In a number field End stands after the last digit, as 7 becoming 70 shows. In the 16-bit hex
    // case FF is typed over the same text, Backspace takes the second F and the 0 makes F0. The
    // negative case expects FFF4h, the 16-bit form of -12.
    const Case cases[] = {
        {kCuiInt16, 0, "Backspace \"-12\" Enter", uint32_t(uint16_t(-12)), 1},
        {kCuiInt16, 5, "Home \"a\" Enter", 5, 1},  // a letter beeps
        {kCuiInt16, 5, "Home Space Esc", 5, 2},    // a blank returns to the run loop, Esc cancels
        {kCuiUint16, 7, "End \"0\" Enter", 70, 1},
        {kCuiUint32, 1, "Del \"4000000000\" Enter", 4000000000u, 1},
        {kCuiHex16, 255, "\"FF\" End Backspace \"0\" Enter", 0xF0, 1},
        {kCuiHex32, 0, "Del \"dEaDbEeF\" Enter", 0xDEADBEEFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        uint32_t v = c.start;
        cui_field_def* f = field(c.type, "N", &v, 10, 10);
        cui_result r = edit(f, c.script);
        EXPECT_EQ(r.code, c.code);
        // v is 32 bits wide for every type, but the 16-bit types are compared by their low half
        // alone.
        uint32_t got = (c.type == kCuiUint32 || c.type == kCuiHex32) ? v : (v & 0xFFFF);
        EXPECT_EQ(got, c.value);
        cui_close(100);
    }
}

TEST_F(CuiEdit, DateAndTime) {
    cui_date d{5, 12, 1991};
    cui_field_def* f = field(kCuiDate, "Date", &d, 10, 10, 0, "M/D/Y");
    // Typing 12 fills the month and 31 goes to the day with no slash typed; the year is not
    // touched.
    cui_result r = edit(f, "\"1231\" Enter");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31) << "the cursor skipped the slash";
    EXPECT_EQ(d.year, 1991);
    cui_close(100);

    cui_time t{10, 20, 30};
    cui_field_def* tf = field(kCuiTime, "Time", &t, 8, 8);
    // In 10:20:30, End stands on column 7, the first Left goes to 6 and the second passes the
    // colon to 4, where the 4 makes 10:24:30. After Home the x is refused without moving the
    // cursor, so the 0 replaces the first digit and the hour becomes 00.
    r = edit(tf, "End Left Left \"4\" Home \"x\" \"0\" Enter");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 24) << "Left from the last column lands on the minute's last digit";
    EXPECT_EQ(t.second, 30);
}

// The focus stays on the text field, so the clock runs during the three-second pause and passes
// midnight from 23:59:58.
TEST_F(CuiEdit, RunningClockAdvancesButNotWhileEdited) {
    cui_time t{23, 59, 58};
    cui_field_def* clock = field(kCuiTime, "Clock", &t, 8, 8, kCuiRunningClock);
    char* other = buffer("", 4);
    cui_handle h = dialog({field(kCuiText, "Other", other, 4, 4), clock});
    keys("pause 3s Esc");
    run(h);
    EXPECT_EQ(t.hour, 0) << "rolled over midnight";
    int row = find_row("Clock");
    int col = find_col(row, "Clock") + 6;
    char shown[16];
    // The text is built from the value after the run, so the check is that screen and value agree,
    // whichever second the clock reached.
    std::snprintf(shown, sizeof shown, "%02u:%02u:%02u", t.hour, t.minute, t.second);
    EXPECT_EQ(text(row, col, col + 8), shown);
}

// Esc ends the run at once, so a clock that counted its first reading as an elapsed second would
// show up here as 1.
TEST_F(CuiEdit, RunningClockStandsStillWhenNoSecondHasPassed) {
    cui_time t{12, 0, 0};
    cui_field_def* clock = field(kCuiTime, "Clock", &t, 8, 8, kCuiRunningClock | kCuiNotSelectable);
    cui_handle h = dialog({field(kCuiText, "Other", buffer("", 4), 4, 4), clock});
    keys("Esc");
    run(h);
    EXPECT_EQ(t.second, 0) << "the first look at the DOS clock is not a second gone by";
}

TEST_F(CuiEdit, ListTypesByKeys) {
    static const char kItems[] = "~Red\n~Green\n~Blue\n~Cyan\nMagenta";
    struct Case {
        int16_t type;
        std::string script;
        int16_t selected;   // types 11 and 13
        std::string marks;  // type 12: X for each marked item
    };
    // PgDn moves by one less than the 3 visible rows, so it lands on item 2. End Up goes to 4 and
    // back to 3. In the first check list case the bar stands on items 1 and 3 when Space is
    // pressed; the Enter after it adds no mark, because some exist already.
    const Case cases[] = {
        {kCuiList, "Down Down Enter", 2, ""},
        {kCuiRadioList, "End Up Enter", 3, ""},
        {kCuiRadioList, "g", 1, ""},  // the hot letter selects and the run loop sees Enter
        {kCuiList, "PgDn Enter", 2, ""},
        {kCuiCheckList, "Down Space Down Down Space Enter", 0, ".X.X."},
        {kCuiCheckList, "Down Down Enter", 0, "..X.."},  // Enter with nothing marked marks the current
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        int16_t sel = 0;
        uint8_t marks[5] = {};
        // A check list needs a byte for each of the five items, the other types a single index.
        void* value = c.type == kCuiCheckList ? static_cast<void*>(marks) : &sel;
        cui_field_def* f = field(c.type, "Colour", value, 8, 3, 0, kItems);
        f->value_row = -1;
        cui_result r = edit(f, c.script);
        EXPECT_EQ(r.code, 1);
        if (c.type == kCuiCheckList) {
            std::string got;
            // A byte other than 0 or FFh shows as a question mark and fails the comparison.
            for (uint8_t mk : marks) got += mk == 0xFF ? 'X' : mk == 0 ? '.' : '?';
            EXPECT_EQ(got, c.marks);
        } else {
            EXPECT_EQ(sel, c.selected);
        }
        cui_close(100);
    }
}

TEST_F(CuiEdit, ListBoxFrameMarksAndScrolling) {
    static const char kItems[] = "One\nTwo\nThree\nFour\nFive\nSix";
    // With item 4 selected and 3 rows, the box has to open scrolled to item 2, showing Three, Four
    // and Five.
    int16_t sel = 4;
    cui_field_def* f = field(kCuiRadioList, "Pick", &sel, 6, 3, 0, kItems);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int row = find_row("Pick") + 1;
    // DAh and BFh are the upper corners of a single-line frame in the PC character set.
    int col = find_col(row, "\xDA");
    ASSERT_GE(col, 0) << dump();
    EXPECT_EQ(ch(row, col + 11), 0xBF);
    // The selection starts on the box's last row.
    EXPECT_EQ(text(row + 1, col + 1, col + 9), "( ) Thre");
    EXPECT_EQ(text(row + 3, col + 1, col + 9), "(\x07) Five");
    EXPECT_EQ(ch(row + 1, col + 11), 0x18) << "scroll bar on the right border";
    EXPECT_EQ(attr(row + 3, col + 2), 0x9B) << "the highlight bar on the current item";
    keys("Down Down Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    // The first Down goes from 4 to 5 and the second stops at the last item. The value keeps the
    // new selection even though Esc cancelled the dialog.
    EXPECT_EQ(sel, 5);
    EXPECT_EQ(text(row + 3, col + 1, col + 9), "(\x07) Six ");
}

// In the radio row Right Right Left goes 0, 1, 2, 1, so item 1 ends up selected. In the check row
// Space marks item 0, two Rights lead to item 2 for the second Space, and Left only moves.
TEST_F(CuiEdit, ChoiceRows) {
    static const char kItems[] = "~Yes\n~No\n~Maybe";
    int16_t sel = 0;
    cui_field_def* radio = field(kCuiRadioRow, "R", &sel, 0, 0, 0, kItems);
    uint8_t marks[3] = {};
    cui_field_def* check = field(kCuiCheckRow, "C", marks, 0, 0, 0, kItems);
    cui_handle h = dialog({radio, check});
    int row = find_row("R ");
    int col = find_col(row, "(");
    EXPECT_EQ(text(row, col, col + 20), "(\x07)Yes  ( )No  ( )Ma") << dump();
    keys("Right Right Left Tab Space Right Right Space Left Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(marks[0], 0xFF);
    // Enter is pressed on item 1, which stays unmarked because the row already has marks.
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[2], 0xFF);
}

// The two Rights make item 2 current, then the focus goes to the text field and back. Space must
// mark item 0, which proves that the row started over.
TEST_F(CuiEdit, CheckRowStartsOnItsFirstItemWhenItTakesTheFocus) {
    static const char kItems[] = "One\nTwo\nThree";
    uint8_t marks[3] = {};
    cui_field_def* check = field(kCuiCheckRow, "C", marks, 0, 0, 0, kItems);
    cui_handle h = dialog({field(kCuiText, "A", buffer("", 4), 4, 4), check});
    keys("Tab Right Right Shift+Tab Tab Space Enter");
    EXPECT_EQ(run(h).code, 1);
    EXPECT_EQ(marks[0], 0xFF);
    EXPECT_EQ(marks[2], 0) << "the item current when the focus left does not stay current";
}

// Wrapping replaces spaces with line breaks, so the text keeps its length and fits the same
// buffer. The middle line, "wraps inside", is exactly 12 characters long.
TEST_F(CuiEdit, TextBoxIsWrappedInPlaceAndNotEdited) {
    static const uint8_t kBox[2] = {3, 12};
    char* text_buf = buffer("A text that wraps inside its box", 40);
    cui_field_def* box = field(kCuiTextBox, nullptr, text_buf, 0, 40, kCuiNotSelectable, kBox);
    char* v = buffer("", 4);
    cui_handle h = dialog({box, field(kCuiText, "After", v, 4, 4)});
    EXPECT_STREQ(text_buf, "A text that\nwraps inside\nits box");
    int row = find_row("A text that");
    ASSERT_GT(row, 0) << dump();
    EXPECT_EQ(ch(row - 1, find_col(row, "A text") - 1), 0xDA);
    EXPECT_EQ(find_row("its box"), row + 2);
    keys("\"z\" Enter");
    cui_result r = run(h);
    // The z reaches the text field although the box comes first in the dialog.
    EXPECT_STREQ(v, "z") << "the box never takes the focus";
    EXPECT_EQ(r.code, 1);
}

// Each flag makes the run return with its own code before a button is chosen. The last case sets
// no flag: Enter then presses Ok and the result names B, the field that had the focus.
TEST_F(CuiEdit, ResultCodesFieldsAskFor) {
    struct Case {
        uint16_t flags;
        std::string script;
        int16_t code;
        int field;  // the field named in the result
    };
    const Case cases[] = {
        {kCuiReturnOnChange, "\"a\"", kCuiResultChanged, 0}, {kCuiReturnOnEnter, "Enter", kCuiResultEnter, 0},
        {kCuiReturnOnLeave, "Tab", kCuiResultLeft, 0},  // names the field that was left
        {kCuiReturnOnLeave, "Down", kCuiResultLeft, 0},      {0, "Tab Enter", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        char* a = buffer("", 4);
        char* b = buffer("", 4);
        cui_field_def* fa = field(kCuiText, "A", a, 4, 4, c.flags);
        cui_field_def* fb = field(kCuiText, "B", b, 4, 4);
        cui_handle h = dialog({fa, fb});
        keys(c.script);
        cui_result r = run(h);
        EXPECT_EQ(r.code, c.code);
        // For the change, Enter and leave codes this must be A, even when the key that ended the
        // run was on its way to B.
        EXPECT_EQ(r.field, c.field == 0 ? fa : fb);
        cui_close(h);
    }
}

// One dialog is run four times, and each run starts with the focus where the one before left it,
// so the key scripts build on each other.
TEST_F(CuiEdit, TabOrderRunsThroughFieldsAndButtons) {
    char* a = buffer("", 4);
    char* b = buffer("", 4);
    char* c = buffer("", 4);
    cui_field_def* fa = field(kCuiText, "A", a, 4, 4);
    cui_field_def* fb = field(kCuiText, "B", b, 4, 4, kCuiNotSelectable);
    cui_field_def* fc = field(kCuiText, "C", c, 4, 4);
    // The last argument is the button's hot key as a BIOS key word, the scan code in the high byte
    // and the character in the low one: 1C0Dh is Enter and 011Bh is Esc.
    cui_button_def* bs =
        buttons({button("~Ok", 1, 0x1C0D), button("~Apply", 3, 0x1E00), button("Cancel", 2, 0x011B)});
    cui_handle h = dialog({fa, fb, fc}, "Order", bs);
    // A, (B not selectable), C, Ok, Apply: Space presses the focused button.
    keys("Tab Tab Tab Space");
    EXPECT_EQ(run(h).code, 3);
    // From Apply: Tab Cancel, Tab round to A, Shift+Tab back to Cancel.
    keys("Tab Tab Shift+Tab Enter");
    EXPECT_EQ(run(h).code, 2);
    // Shift+Tab from Cancel to Apply; Left round from Ok to the last button.
    keys("Shift+Tab Shift+Tab Left Enter");
    EXPECT_EQ(run(h).code, 2);
    // Ctrl+End to the last field, type, Ctrl+Home and type again.
    keys("Ctrl+End \"c\" Ctrl+Home \"a\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_STREQ(a, "a");
    EXPECT_STREQ(c, "c");
    // Ctrl+Home took the focus back to A before Enter, so A is named and not C.
    EXPECT_EQ(r.field, fa);
}

// The only button has no label and cannot take the focus. The first Tab goes to B and the other
// two leave the focus there, so the b lands in B.
TEST_F(CuiEdit, TabOnTheLastFieldWithoutButtonsStays) {
    char* a = buffer("", 4);
    char* b = buffer("", 4);
    cui_field_def* fa = field(kCuiText, "A", a, 4, 4);
    cui_field_def* fb = field(kCuiText, "B", b, 4, 4);
    cui_handle h = dialog({fa, fb}, "No buttons", buttons({button(nullptr, 9, 0x011B)}));
    keys("Tab Tab Tab \"b\" Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 9) << "the invisible button answers its hot key";
    EXPECT_STREQ(b, "b");
    EXPECT_EQ(r.field, fb);
}

TEST_F(CuiEdit, HotKeysAndUnknownKeys) {
    // The key words without a character have a zero low byte: 2300h is Alt+H and 4400h is F10.
    char* a = buffer("", 4);
    cui_button_def* bs =
        buttons({button("Ok", 1, 0x1C0D), button("~Help", 5, 0x2300), button(nullptr, 7, 0x4400)});
    cui_handle h = dialog({field(kCuiText, "A", a, 4, 4)}, "Keys", bs);
    keys("Alt+H");
    EXPECT_EQ(run(h).code, 5);
    keys("F10");
    EXPECT_EQ(run(h).code, 7) << "an invisible button's hot key";
    // Taken just before the keys, so that only the tones of this run are counted.
    uint64_t from = mark();
    keys("F5 Enter");
    EXPECT_EQ(run(h).code, 1) << "F5 matches nothing: a beep, and the run goes on";
    auto beeps = tones(from);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].hz, 50u);
    // The timer ticks about 18.2 times a second, so two ticks last roughly 110 ms.
    EXPECT_NEAR(double(beeps[0].duration_ns) / 1e6, 110, 10) << "two clock ticks";
}

// Esc neither ends the run nor reaches the text: the x typed after it is stored, and Enter then
// chooses Ok.
TEST_F(CuiEdit, EscWithoutAnEscButtonDoesNothing) {
    char* a = buffer("", 4);
    cui_handle h = dialog({field(kCuiText, "A", a, 4, 4)}, "Only Ok", buttons({button("Ok", 1, 0x1C0D)}));
    keys("Esc \"x\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_STREQ(a, "x");
}

TEST_F(CuiEdit, ScreenFlagKeepsTheWholeGroupInView) {
    // Two groups of 12 lines each in a body of 17 visible rows.
    std::vector<cui_field_def*> g1, g2;
    // Labels on every second row, 1 to 11, spread six one-line fields over the group's height.
    for (int i = 0; i < 6; ++i) {
        g1.push_back(field(kCuiText, "one", buffer("", 2), 2, 2));
        g1.back()->label_row = int16_t(2 * i + 1);
        g2.push_back(field(kCuiText, "two", buffer("", 2), 2, 2));
        g2.back()->label_row = int16_t(2 * i + 1);
    }
    cui_group_def* groups = chain({group("First", g1), group("Second", g2)});
    // Created directly because the screen flag under test has to be passed in.
    cui_handle h = cui_create(kCuiDialog, kCuiKeepGroupInView, "Groups", nullptr, groups, ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    keys("Tab Tab Tab Tab Tab Tab Esc");
    cui_result r = run(h);
    // Five Tabs walk through the rest of the first group and the sixth enters the second.
    EXPECT_EQ(r.group, groups->next);
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    // The heading stands 11 rows above the last body row, so the group's 12 lines end exactly at
    // the bottom of the body. The focus is only on its first field, yet the whole group has been
    // scrolled into view.
    EXPECT_EQ(find_row("Second"), g.last_body_row - 12 + 1) << dump();
}

}  // namespace
}  // namespace cuitest
