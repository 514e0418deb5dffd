// The demonstration program: the every-field dialog as a picture, on 25, 43 and 50 lines, and a
// whole run of its screens by keys and mouse.

#include "cui/demo_screens.hpp"
#include "cui/test_support.hpp"

namespace cuitest {
namespace {

using cuidemo::demo_values;

// The screen's characters with the frame characters drawn as ASCII, for pictures in the tests.
std::string sketch_char(uint8_t c) {
    // Double-line corners become # and single-line ones +. B0h and B2h are the scroll bar's two
    // shades: O marks the position and : the rest of the track.
    switch (c) {
        case 0xC9:
        case 0xBB:
        case 0xC8:
        case 0xBC:
            return "#";
        case 0xCD:
            return "=";
        case 0xBA:
            return "H";
        case 0xDA:
        case 0xBF:
        case 0xC0:
        case 0xD9:
            return "+";
        case 0xC4:
            return "-";
        case 0xB3:
            return "|";
        case 0x10:
            return ">";
        case 0x11:
            return "<";
        case 0x07:
            return "*";
        case 0x18:
            return "^";
        case 0x19:
            return "v";
        case 0xB0:
            return "O";
        case 0xB2:
            return ":";
        default:
            // Each cell must give exactly one character, or the columns of the picture would
            // shift; anything unprintable becomes "?".
            return c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : "?";
    }
}

class CuiDemo : public CuiTest {
  protected:
    // One string per screen row, so a mismatch can be found by its row. The arguments are screen
    // coordinates, taken from the window's geometry.
    std::vector<std::string> picture(int top, int left, int height, int width) {
        std::vector<std::string> out;
        for (int r = top; r < top + height; ++r) {
            std::string line;
            for (int c = left; c < left + width; ++c) line += sketch_char(ch(r, c));
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(CuiDemo, EveryFieldDialogPicture) {
    ASSERT_EQ(cui_init(kCuiInitNoMouse), 0);
    // The records are static and keep what an earlier test typed, so they are reset before the
    // screen is created.
    cuidemo::demo_reset();
    cui_handle h = cui_create(kCuiDialog, kCuiKeepGroupInView, "Every field", nullptr,
                              cuidemo::demo_field_groups(), cuidemo::demo_dialog_buttons());
    ASSERT_EQ(h, 100);
    ASSERT_EQ(cui_display(h), 0);
    // Operation 1 fills in the window's place and size, so the picture does not depend on where
    // the library puts the window.
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    // The body shows 16 rows, and the lists and rows groups lie below them. Note is 24 columns
    // wide: "Read only: the note wraps" would need 25, so the line breaks after "note".
    const std::vector<std::string> expected = {
        "#=================== Every field ====================#",
        "H Texts                                             ^H",
        "H                                                   OH",
        "H Name        Pat                                   :H",
        "H Digits                                            :H",
        "H Keys                                              :H",
        "H Password                                          :H",
        "H Note        Read only: the note                   :H",
        "H             wraps at the field's                  :H",
        "H             width.                                :H",
        "H Numbers                                           :H",
        "H                                                   :H",
        "H Offset      -5               Port        3f8      :H",
        "H Memory KB   640              Address     feed     :H",
        "H Bytes       16777216                              :H",
        "H Date and time                                     :H",
        "H                                                   vH",
        "H----------------------------------------------------H",
        "H >Ok<  <Cancel>                                     H",
        "#====================================================#",
    };
    EXPECT_EQ(picture(g.top, g.left, g.height, g.width), expected) << dump();
    // Values start at column 14 of the window: 1 for the frame, 1 for the label column and 12 for
    // the value's offset. Row 3 is Name, row 12 is Offset and row 10 is the Numbers title.
    EXPECT_EQ(attr(g.top + 3, g.left + 14), 0x9B) << "the focus on Name, in the highlight colour";
    EXPECT_EQ(attr(g.top + 4, g.left + 14), 0xB8) << "a value in the focused group";
    EXPECT_EQ(attr(g.top + 12, g.left + 14), 0xB8) << "a value in another group (set 7 byte 5)";
    EXPECT_EQ(attr(g.top + 10, g.left + 2), 0xB9) << "another group's title";
    EXPECT_EQ(text(24, 0, 15), "Type your name.") << "the help text's status line";
}

TEST_F(CuiDemo, LongDisplaysShowMoreOfTheBody) {
    // The first pass uses the normal display and the second the long one. The row count is read
    // from the machine, as a long display may have 43 or 50 lines.
    for (uint16_t flags : {uint16_t(0), uint16_t(kCuiInitLongScreen)}) {
        ASSERT_EQ(cui_init(flags | kCuiInitNoMouse), 0);
        cuidemo::demo_reset();
        cui_handle h = cui_create(kCuiDialog, 0, "Every field", nullptr, cuidemo::demo_field_groups(),
                                  cuidemo::demo_dialog_buttons());
        ASSERT_EQ(cui_display(h), 0);
        cui_geometry g{};
        ASSERT_EQ(cui_query(h, 1, &g), 0);
        const int display = rows();
        // The window must end above the last two display rows.
        EXPECT_LE(g.top + g.height, display - 2);
        // An up arrow (18h) just inside the right frame on the first body row shows that there is
        // a scroll bar.
        const bool bar = ch(g.first_body_row, g.left + g.width - 2) == 0x18;
        if (display == 50) {
            EXPECT_LT(g.height, 45) << "shrunk to the whole body";
            EXPECT_FALSE(bar);
        } else {
            EXPECT_EQ(g.height, 20);
            EXPECT_TRUE(bar);
        }
        // Ends the session with its screen still open, so that the next pass can initialise in the
        // other mode.
        cui_shutdown();
    }
}

TEST_F(CuiDemo, WholeRunByKeys) {
    ASSERT_EQ(cui_init(0), 0);
    // Name, Digits (the letter beeps), Keys, Password, then the numbers in list order: Offset,
    // Port, Memory, Address, Bytes; the date and time; the list (Down), the check list (Space),
    // the radio list (Up), the rows; Ok. Then each box's Ok.
    keys(
        "\"Lee\" Tab \"1x2\" Tab \"ab\" Tab \"pw\" Tab "
        "End Backspace Backspace \"-7\" Tab End Backspace \"0\" Tab Tab Tab Tab "
        "\"0101\" Tab Tab "
        "Down Tab Space Tab Up Tab Right Tab Space Right Space "
        "Enter Enter Enter Enter Enter");
    EXPECT_EQ(cuidemo::demo_main(), 1);
    const cuidemo::Values& v = demo_values();
    EXPECT_STREQ(v.name, "Lee");
    EXPECT_STREQ(v.digits, "12");
    // Stored as scan codes: 1Eh for A and 30h for B.
    EXPECT_STREQ(v.keys, "\x1E\x30");
    EXPECT_STREQ(v.secret, "pw");
    EXPECT_EQ(v.i16, -7);
    EXPECT_EQ(v.h16, 0x3F0);
    // "0101" fills month and day without a typed separator, and the year is left alone.
    EXPECT_EQ(v.date.month, 1);
    EXPECT_EQ(v.date.day, 1);
    // Down moves the list from 1 to 2, and Up moves the radio list from 2 to 1.
    EXPECT_EQ(v.list, 2);
    EXPECT_EQ(v.checks[0], 0xFF);
    EXPECT_EQ(v.radio, 1);
    EXPECT_EQ(v.radio_row, 1);
    EXPECT_EQ(v.check_row[0], 0x00) << "toggled off";
    EXPECT_EQ(v.check_row[1], 0xFF);
    // An empty queue shows that no screen took fewer keys than planned.
    EXPECT_EQ(keys_left(), 0u);
}

TEST_F(CuiDemo, MenuBarHelpItemOpensTheHelpWindow) {
    ASSERT_EQ(cui_init(0), 0);
    cuidemo::demo_reset();
    cui_handle h = cui_create(kCuiMainScreen, 0, "Demonstration", cuidemo::demo_menu_bar(), nullptr, nullptr);
    ASSERT_EQ(cui_display(h), 0);
    // Alt+V, Down, Enter picks Help, whose result is 22. Had it returned like an ordinary item,
    // the run would have ended there; instead Esc closes the help window and the same run goes on
    // to File and Open, which gives 11.
    keys("Alt+V Down Enter Esc Alt+F Enter");
    cui_result r{};
    ASSERT_EQ(cui_run(h, &r), 0);
    EXPECT_EQ(r.code, 11) << "the F1 item opened the help of the focus instead of returning";
}

}  // namespace
}  // namespace cuitest

namespace cuitest {
namespace {

// The set-up shell's menu dialog: read-only rows flagged to return on Enter and on a double click,
// an empty line between them, and an invisible Esc button.
class CuiShellMenu : public CuiTest {
  protected:
    // Flags 01C0h combine read-only (0100h) with return on double click (0080h) and on Enter
    // (0040h). Read-only matters for the const_cast too, since the values are string constants.
    cui_handle menu_dialog(std::vector<const char*> items) {
        std::vector<cui_field_def*> fs;
        for (size_t n = 0; n < items.size(); ++n) {
            cui_field_def* f = field(kCuiText, nullptr, const_cast<char*>(items[n]), 22, 22, 0x01C0);
            // With every label at row 0, the value offset is the row in the group: 0, 2, 4 and so
            // on, which leaves the empty lines between.
            f->label_row = f->label_col = f->label_width = 0;
            f->value_row = int16_t(2 * n);
            f->value_col = 2;
            fs.push_back(f);
        }
        cui_handle h = cui_create(kCuiDialog, 0, "Main Menu", nullptr, group(nullptr, fs),
                                  buttons({button(nullptr, 1, 0x011B)}));
        EXPECT_GE(h, 100);
        EXPECT_EQ(cui_display(h), 0);
        // Kept so that a test can compare the field in a result with the row it expects.
        rows_ = fs;
        return h;
    }
    std::vector<cui_field_def*> rows_;
};

TEST_F(CuiShellMenu, EnterDoubleClickAndEsc) {
    ASSERT_EQ(cui_init(0), 0);
    cui_handle h =
        menu_dialog({"Learn About Setup", "Configure Computer", "Set Features", "Test Computer", "Exit"});
    EXPECT_EQ(find_row("Configure Computer"), find_row("Learn About Setup") + 2);
    // The focus starts on the first row, so two Downs reach index 2, Set Features; the empty lines
    // are not stops.
    keys("Down Down Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, kCuiResultEnter);
    EXPECT_EQ(r.field, rows_[2]);
    int row = find_row("Test Computer");
    int col = find_col(row, "Test Computer");
    // The hook feeds the scripted mouse events while cui_run is waiting, and is removed once that
    // run returns.
    pcsim::Hook feed = cuitest::feed_script_mouse(m());
    keys("mouse move " + std::to_string(col + 2) + " " + std::to_string(row) + " mouse dblclick left");
    r = run(h);
    m().unhook(feed);
    EXPECT_EQ(r.code, kCuiResultDoubleClick);
    EXPECT_EQ(r.field, rows_[3]);
    // The invisible button answers Esc with 1. The double click had moved the focus to Test
    // Computer, and it is still there after this run, as the colour check shows.
    keys("Esc");
    EXPECT_EQ(run(h).code, 1);
    EXPECT_EQ(attr(row, col), 0x9B) << "the focused row in the highlight colour";
}

TEST_F(CuiShellMenu, WelcomeBoxHiddenButton) {
    ASSERT_EQ(cui_init(0), 0);
    cui_group_def* g = group(
        "\nThis utility is provided to help you set your computer's configuration. This includes setting the "
        "date and time and configuring hardware options.  Press the [Enter] key to select <Ok>.",
        {});
    cui_button_def* bs =
        buttons({button("Ok", 3, 0x1C0D, "\nSelect <Ok> to continue."), button(nullptr, 4, 0x250B)});
    cui_handle h = cui_create(kCuiDialog, 0, "Welcome", nullptr, g, bs);
    ASSERT_EQ(cui_display(h), 0);
    // The arrows 10h and 11h are drawn around the button in place of < and >.
    EXPECT_GE(find_row("\x10Ok\x11"), 0);
    keys("Ctrl+K");
    EXPECT_EQ(run(h).code, 4);
    // A result does not close the screen, so the same handle can be run again.
    keys("Enter");
    EXPECT_EQ(run(h).code, 3);
    cui_display_info info{};
    ASSERT_EQ(cui_query(h, 0, &info), 0);
    EXPECT_EQ(info.rows, 25);
}

}  // namespace
}  // namespace cuitest
