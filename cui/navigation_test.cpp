// Moving the focus by rows and pages, the menu bar with the mouse, output through the BIOS, and
// redrawing after another program changed the display.

#include "cui/demo_screens.hpp"
#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// The fixture starts the library with direct output and no mouse feed; the test that needs mouse
// words hooks the feed itself. Scripts end with a key that makes the run return, after which the
// focused field and the display are compared with what is expected.
class CuiNavigation : public CuiTest {
  protected:
    CuiNavigation() { EXPECT_EQ(cui_init(0), 0); }
    cui_field_def* at(int row, int col, const char* label) {
        cui_field_def* f = field(kCuiText, label, buffer("", 2), 2, 2);
        f->label_row = int16_t(row);
        f->label_col = int16_t(col);
        // The value starts two columns right of the label's column, so a field made at column 23
        // has its value at 25. row_step compares these value columns, not those of the labels.
        f->value_col = 2;
        return f;
    }
};

TEST_F(CuiNavigation, UpAndDownChooseTheFieldOfTheNextRowByColumn) {
    cui_field_def* r1a = at(1, 2, "A");
    cui_field_def* r1b = at(1, 20, "B");
    cui_field_def* r1c = at(1, 40, "C");
    cui_field_def* mid = at(3, 23, "M");  // its value at column 25
    cui_field_def* r5a = at(5, 2, "D");
    cui_field_def* r5b = at(5, 20, "E");
    cui_field_def* r5c = at(5, 40, "F");
    // The order matters: row_step walks neighbours in the array, so the fields are handed over row
    // by row.
    cui_handle h = dialog({r1a, r1b, r1c, mid, r5a, r5b, r5c});
    struct Case {
        const char* script;
        cui_field_def* ends_on;
    };
    // The values stand at columns 4, 22 and 42 on the outer rows. Upwards from 25, 42 alone is not
    // to the left, so C gets the focus; downwards 4 and 22 qualify, and the larger one is E. Up
    // from the first row and Down from the last find no further row and carry on at the other end.
    const Case cases[] = {
        {"Ctrl+Home Down Up Esc", r1c},    // up from column 25: the leftmost not left of it
        {"Ctrl+Home Down Down Esc", r5b},  // down from column 25: the rightmost not right of it
        {"Ctrl+Home Up Esc", r5c},         // one page: from the top to the last visible field
        {"Ctrl+End Down Esc", r1a},        // and from the bottom to the first
    };
    for (const Case& c : cases) {
        keys(c.script);
        cui_result r = run(h);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.field, c.ends_on) << c.script;
    }
}

TEST_F(CuiNavigation, PageKeysMoveTheBodyAndTheFocusFollows) {
    std::vector<cui_field_def*> fs;
    static char labels[40][8];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(labels[i], sizeof labels[i], "P%02d", i);
        fs.push_back(at(i + 1, 1, labels[i]));
    }
    cui_handle h = dialog(fs, "Pages");
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    const int visible = g.last_body_row - g.first_body_row + 1;
    keys("PgDn Esc");
    cui_result r = run(h);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.first_visible_line, visible - 1);
    EXPECT_EQ(r.field, fs[size_t(visible - 2)])
        << "the first visible field: label row visible - 1 is line visible - 1";
    // On the first page, line visible - 1 is the last one shown, so the focused field is still
    // wholly in view and has no reason to move.
    keys("PgUp Esc");
    r = run(h);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.first_visible_line, 0);
    EXPECT_EQ(r.field, fs[size_t(visible - 2)]) << "still in view: the focus stays";
    // Here the focus comes from below the view and is moved to the last visible field. On the
    // first page that is line visible - 1, so the same index is reached from the other side.
    keys("Ctrl+End PgUp PgUp PgUp PgUp Esc");
    r = run(h);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.first_visible_line, 0);
    EXPECT_EQ(r.field, fs[size_t(visible - 2)]) << "the last visible selectable field";
}

TEST_F(CuiNavigation, BiosOutputDrawsTheSameScreen) {
    // Repeated before each creation below, so that the three screens start from the same demo
    // values and differ in the output path alone.
    cuidemo::demo_reset();
    cui_handle h = cui_create(kCuiDialog, 0, "Every field", nullptr, cuidemo::demo_field_groups(),
                              cuidemo::demo_dialog_buttons());
    ASSERT_EQ(cui_display(h), 0);
    const std::string direct = dump();
    // dump() compares the characters; the colours are gathered separately, from rows 1 to 23.
    std::vector<uint8_t> attrs;
    for (int r = 1; r < 24; ++r)
        for (int c = 0; c < 80; ++c) attrs.push_back(attr(r, c));
    cui_shutdown();
    // The output path is chosen when the library starts, so changing it takes a shutdown and a new
    // cui_init.
    ASSERT_EQ(cui_init(kCuiInitBios), 0);
    cuidemo::demo_reset();
    h = cui_create(kCuiDialog, 0, "Every field", nullptr, cuidemo::demo_field_groups(),
                   cuidemo::demo_dialog_buttons());
    ASSERT_EQ(cui_display(h), 0);
    EXPECT_EQ(dump(), direct);
    std::vector<uint8_t> bios_attrs;
    for (int r = 1; r < 24; ++r)
        for (int c = 0; c < 80; ++c) bios_attrs.push_back(attr(r, c));
    EXPECT_EQ(bios_attrs, attrs);
    // Twelve steps down make the body scroll. The same keys are played again later with direct
    // output, and the two displays have to agree.
    keys("Down Down Down Down Down Down Down Down Down Down Down Down Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    const std::string bios_scrolled = dump();
    cui_shutdown();
    ASSERT_EQ(cui_init(0), 0);
    cuidemo::demo_reset();
    h = cui_create(kCuiDialog, 0, "Every field", nullptr, cuidemo::demo_field_groups(),
                   cuidemo::demo_dialog_buttons());
    ASSERT_EQ(cui_display(h), 0);
    keys("Down Down Down Down Down Down Down Down Down Down Down Down Esc");
    run(h);
    // The running clock may have ticked once more on the slower BIOS path: its row is left out.
    auto without_clock = [](std::string d) {
        // The label with its blanks is 12 characters long and the time takes the 8 after it, 20
        // together. When the row is not on the display, nothing is found and the text stays as it
        // is.
        auto at = d.find("Time        ");
        if (at != std::string::npos) d.erase(at, 20);
        return d;
    };
    EXPECT_EQ(without_clock(dump()), without_clock(bios_scrolled)) << "the body scrolled alike both ways";
}

TEST_F(CuiNavigation, LineScrollMovesTheBodyAsAFullRedrawWouldDrawIt) {
    // Nothing selectable: the buttons have the focus and Up and Down scroll the body by a line.
    static const char kItems[] = "One\nTwo\nThree\nFour";
    static const uint8_t kBox[2] = {2, 10};
    static uint16_t number = 4711;
    static int16_t sel = 2;
    std::vector<cui_group_def*> gs;
    // Fields of several rows and group titles make up the body, so a line scrolled in at the edge
    // can be the middle of a field as well as its start.
    for (int k = 0; k < 3; ++k) {
        cui_field_def* wrapped = field(kCuiText, "Note", buffer("a text long enough to wrap twice", 40), 12,
                                       40, kCuiNotSelectable);
        wrapped->value_row = -1;
        cui_field_def* box =
            field(kCuiTextBox, nullptr, buffer("boxed words in here", 40), 0, 40, kCuiNotSelectable, kBox);
        cui_field_def* list = field(kCuiList, "List", &sel, 6, 2, kCuiNotSelectable, kItems);
        cui_field_def* num = field(kCuiUint16, "Number", &number, 6, 6, kCuiNotSelectable);
        gs.push_back(group("Group title", {wrapped, box, list, num}));
    }
    cui_group_def* groups = chain(gs);
    cui_handle h = cui_create(kCuiDialog, 0, "Lines", nullptr, groups, ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    // Pairs each character with its attribute, so a line moved with the wrong colours fails the
    // comparison too.
    auto screen = [this] {
        std::string out;
        for (int r = 1; r < 24; ++r)
            for (int c = 0; c < 80; ++c) out += std::string{char(ch(r, c)), char(attr(r, c))};
        return out;
    };
    // Five down, one up and one down leave the first visible line at 5, with scrolling tried in
    // both directions.
    keys("Down Down Down Down Down Up Down Esc");
    EXPECT_EQ(run(h).code, 2);
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    ASSERT_EQ(g.first_visible_line, 5) << dump();
    const std::string moved = screen();
    // Setting the same groups again makes the library draw the body afresh, which gives the
    // picture the line-by-line scrolling has to match.
    ASSERT_EQ(cui_set(h, kCuiSetGroup, groups), 0);
    EXPECT_EQ(screen(), moved) << dump();
}

TEST_F(CuiNavigation, ResumeRedrawsAfterAnotherProgram) {
    cuidemo::demo_reset();
    cui_handle main =
        cui_create(kCuiMainScreen, 0, "Demonstration", cuidemo::demo_menu_bar(), nullptr, nullptr);
    ASSERT_EQ(cui_display(main), 0);
    cui_handle h = cui_create(kCuiInfoBox, 0, "Message", nullptr, cuidemo::demo_message_group(),
                              cuidemo::demo_ok_button());
    ASSERT_EQ(cui_display(h), 0);
    const std::string before = dump();
    pcsim::Regs r;
    // AH 0 of INT 10h sets the video mode, and AL 3 is 80x25 colour text. The call goes straight
    // to the BIOS, so the display is cleared behind the library's back.
    r.set_ax(0x0003);
    m().intr(0x10, r);  // another program set the mode: the screen is blank
    ASSERT_EQ(find_row("Message"), -1);
    EXPECT_EQ(cui_resume(), 0);
    // Everything drawn again, without the focus.
    EXPECT_EQ(text(1, 2, 6), "File");
    int row = find_row(" Message ");
    ASSERT_GE(row, 0) << dump();
    EXPECT_EQ(find_row(" Message "), before.empty() ? -2 : row);
    EXPECT_GE(find_row("drive and try again."), row);
    // A button with the focus has 0x10 and 0x11 around its text, so the angle brackets show that
    // it was drawn without it.
    EXPECT_GE(find_row("<Ok>"), row) << "the focused button is drawn by the next run";
    EXPECT_EQ(attr(5, 5), 0xF9) << "bright backgrounds again";
}

TEST_F(CuiNavigation, MenuBarWithTheMouse) {
    cuidemo::demo_reset();
    cui_handle main =
        cui_create(kCuiMainScreen, 0, "Demonstration", cuidemo::demo_menu_bar(), nullptr, nullptr);
    ASSERT_EQ(cui_display(main), 0);
    pcsim::Hook feed = cuitest::feed_script_mouse(m());
    // Press on File opens its pull-down; the press on Exit makes it current, the release chooses it.
    keys(
        "mouse move 3 1 mouse press left mouse release left mouse move 4 5 mouse press left mouse release "
        "left");
    // The first release falls on File itself and has to leave the pull-down open, or the press on
    // Exit would find nothing there.
    cui_result r = run(main);
    EXPECT_EQ(r.code, 12);
    // A release elsewhere closes the menu.
    keys("mouse move 11 1 mouse click left mouse move 60 15 mouse click left Alt+X");
    // The click outside closes the menu without ending the run, so Alt+X is needed to return, with
    // the same 12 as the Exit item.
    r = run(main);
    EXPECT_EQ(r.code, 12);
    EXPECT_EQ(attr(3, 11), 0xF9) << "the pull-down closed";
    m().unhook(feed);
}

TEST_F(CuiNavigation, AltWithoutAMenuBarIsF10AndBeepsUnlessTheEditorIgnoresIt) {
    struct Case {
        bool field;  // a text field has the focus (its editor ignores Alt off the main screen)
        size_t beeps;
    };
    for (const Case& k : {Case{false, 1}, Case{true, 0}}) {
        std::vector<cui_field_def*> fs;
        if (k.field) fs.push_back(at(1, 2, "A"));
        cui_handle h = dialog(fs);
        const std::string before = dump();
        // Taken right before the run, so that tones(from) leaves out the sounds of the previous
        // case.
        const uint64_t from = mark();
        keys("Alt Esc");
        EXPECT_EQ(run(h).code, 2) << k.field;
        auto beeps = tones(from);
        ASSERT_EQ(beeps.size(), k.beeps) << k.field;
        for (const pcsim::Tone& t : beeps) EXPECT_EQ(t.hz, 50u) << "the error beep";
        // A row of the dump is 80 characters and a line break, so 81 skips the top row.
        EXPECT_EQ(dump().substr(81), before.substr(81)) << "nothing else changed";
        ASSERT_EQ(cui_close(h), 0);
    }
}

TEST_F(CuiNavigation, FocusOutOfViewIsNotDrawnWhenTheMenuCloses) {
    // The only selectable field lies just below the view: it has the focus but is not shown.
    std::vector<cui_field_def*> fs;
    for (int i = 0; i < 22; ++i) {
        fs.push_back(at(i, 1, "n"));
        fs.back()->flags = kCuiNotSelectable;
    }
    cui_field_def* below = at(22, 1, "ZZ");
    // Label and value both read ZZ, so the search at the end catches a stray drawing of either.
    std::strcpy(static_cast<char*>(below->value), "ZZ");
    fs.push_back(below);
    // 0x2D00 is the BIOS key code of Alt+X, which lets the last key of the script end the run with
    // 12.
    cui_menu_def* file = menu("~File", 10, 0, 0, {menu("E~xit", 12, 0x2D00)});
    cui_handle main = cui_create(kCuiMainScreen, 0, "Main", bar({file}), group(nullptr, fs), nullptr);
    ASSERT_EQ(cui_display(main), 0);
    keys("F10 Esc Alt+X");
    EXPECT_EQ(run(main).code, 12);
    EXPECT_EQ(find_row("ZZ"), -1) << dump();
}

}  // namespace
}  // namespace cuitest
