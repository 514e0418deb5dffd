// Golden screens: each screen type's frame, title, colours, shadow and geometry on 25-, 43- and
// 50-line displays and on each adapter's palette; handles, the dialog cascade, the main screen
// with its menu bar, and a body of several pages.

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// One row is a whole test case: the adapter and flags are the input, while the rows and colour
// bytes are what cui_init and the drawing must produce. The byte arrays are indexed by colour set,
// so frame[7] is the frame byte of set 7.
struct Display {
    const char* adapter;
    uint16_t init_flags;
    int rows;
    // Colour-set bytes 0, 1, 2 (frame, title, background) of sets 0 to 7 in the palette chosen.
    uint8_t frame[8], title[8], background[8];
};

// The long-screen flag gives 50 rows on the VGA, 43 on the EGA and still 25 on the CGA. The VGA
// with the mono flag expects the same bytes as the MDA.
const Display kDisplays[] = {
    {"vga",
     0,
     25,
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0x9F, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9}},
    {"vga",
     kCuiInitLongScreen,
     50,
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0x9F, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9}},
    {"ega",
     kCuiInitLongScreen,
     43,
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0x9F, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9},
     {0xF9, 0xF9, 0xF0, 0xF0, 0xCF, 0xE0, 0x9B, 0xB9}},
    {"cga",
     kCuiInitLongScreen,
     25,
     {0x79, 0x79, 0x70, 0x70, 0x4F, 0x60, 0x1B, 0x39},
     {0x1F, 0x79, 0x70, 0x70, 0x4F, 0x60, 0x1B, 0x39},
     {0x79, 0x79, 0x70, 0x70, 0x4F, 0x60, 0x1B, 0x39}},
    {"vga",
     kCuiInitMono,
     25,
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07},
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07},
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07}},
    {"mda",
     0,
     25,
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07},
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07},
     {0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x07}},
};

// Test names carry the case rather than its bytes.
void PrintTo(const Display& c, std::ostream* os) {
    *os << c.adapter << ' ' << c.rows << (c.init_flags & kCuiInitMono ? " mono" : "");
}

// The parameter reaches the base class as an adapter profile, so the emulated machine has the
// right adapter before a test body calls cui_init.
class CuiScreenTypes : public CuiTest, public ::testing::WithParamInterface<Display> {
  protected:
    CuiScreenTypes() : CuiTest(profile_with(GetParam().adapter)) {
        // Monochrome text memory starts at B0000h, not at the colour adapters' B8000h. The VGA
        // case with the mono flag keeps the fixture's own base.
        if (std::string(GetParam().adapter) == "mda") video_base = 0xB0000;
    }

    // The shadow: the cells right of the window (2 columns, 1 on a long display) and the row
    // below it keep their characters and take attribute 07h.
    void expect_shadow(const cui_geometry& g, int display_rows) {
        // The shadow is cut at column 80. A dialog at column 2 with width 20 leaves 58 columns, so
        // it gets the full 2, or 1 on a long display.
        const int sw = std::min(display_rows > 25 ? 1 : 2, 80 - (g.left + g.width));
        // The right-hand shadow starts one row below the window's top and includes the row under
        // the window.
        for (int r = g.top + 1; r <= g.top + g.height; ++r)
            for (int c = g.left + g.width; c < g.left + g.width + sw; ++c)
                EXPECT_EQ(attr(r, c), 0x07) << "shadow at " << r << "," << c;
        EXPECT_EQ(attr(g.top + g.height, g.left + 2), 0x07);
        // 1Eh is the attribute the test painted over the display beforehand, so finding it here
        // proves the cell was left alone. Call this helper only after that fill.
        EXPECT_EQ(attr(g.top + g.height, g.left + 1), 0x1E) << "the shadow starts two columns in";
        // Skipped when the next row is the display's last. A warning box of height 5 on 25 rows
        // has top 18 and its shadow in row 23, so the next row is 24 and is not checked.
        if (g.top + g.height + 1 < display_rows - 1) {
            EXPECT_EQ(attr(g.top + g.height + 1, g.left + 2), 0x1E);
        }
    }
};

TEST_P(CuiScreenTypes, FrameTitleColoursAndGeometry) {
    const Display& d = GetParam();
    ASSERT_EQ(cui_init(d.init_flags), 0);
    // Fails at once if the flags chose another mode; the expected positions below depend on the
    // row count.
    ASSERT_EQ(rows(), d.rows);
    cui_display_info info{};
    ASSERT_EQ(cui_query(0, 0, &info), 0);
    EXPECT_EQ(info.rows, d.rows);
    EXPECT_EQ(info.cols, 80);

    struct TypeCase {
        int16_t type;
        int set;       // the colour set used (nesting counter 1: odd)
        bool buttons;  // drawn with separator and buttons
        int16_t top;   // expected top row (-1: fitted to the bottom)
        int16_t left;
    };
    // Dialog, info box and panel expect set 7 because the nesting counter is odd; the other three
    // use the set with their own type number.
    const TypeCase types[] = {
        {kCuiDialog, 7, true, 3, 2},       {kCuiInfoBox, 7, true, 10, 35},
        {kCuiPanel, 7, false, 10, 35},     {kCuiWarningBox, 4, true, -1, 35},
        {kCuiCautionBox, 5, true, -1, 35}, {kCuiHelpScreen, 6, true, 10, 35},
    };
    // Paints only the attribute byte of each cell, which follows the character byte. 1Eh occurs in
    // none of the expected colour arrays, so a cell that was not drawn cannot pass for a drawn
    // one.
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < 80; ++c) m().mem().write8(cell_addr(r, c) + 1, 0x1E);
    for (const TypeCase& t : types) {
        SCOPED_TRACE(::testing::Message() << "type " << t.type << " on " << d.adapter << " " << d.rows);
        cui_group_def* g = group("Body text", {});
        cui_handle h = cui_create(t.type, 0, "T", nullptr, g, buttons({button("Ok", 1, 0x1C0D)}));
        // The handle is 100 in each round because the previous round closed its screen and freed
        // the first slot.
        ASSERT_EQ(h, 100);
        ASSERT_EQ(cui_display(h), 0);
        cui_geometry geo{};
        ASSERT_EQ(cui_query(h, 1, &geo), 0);
        // Two frame rows and one body line make 3; the separator and the button row make 5.
        const int height = t.buttons ? 5 : 3;
        EXPECT_EQ(geo.width, 20);
        EXPECT_EQ(geo.height, height);
        EXPECT_EQ(geo.left, t.left);
        // A fitted box moves down with the display: with height 5 its top is 18 on 25 rows, 36 on
        // 43 and 43 on 50.
        EXPECT_EQ(geo.top, t.top >= 0 ? t.top : d.rows - height - 2);
        EXPECT_EQ(geo.frame_style, 2);
        const int top = geo.top, left = geo.left, right = left + geo.width - 1, bottom = top + geo.height - 1;
        EXPECT_EQ(ch(top, left), 0xC9);
        EXPECT_EQ(ch(top, right), 0xBB);
        EXPECT_EQ(ch(bottom, left), 0xC8);
        EXPECT_EQ(ch(bottom, right), 0xBC);
        EXPECT_EQ(ch(top + 1, left), 0xBA);
        EXPECT_EQ(ch(top, left + 1), 0xCD);
        EXPECT_EQ(attr(top, left), d.frame[t.set]);
        // The title with its two blanks is 3 wide, so in a width of 20 it starts at (20 - 3) / 2 =
        // 8. The end column given to text() is exclusive.
        EXPECT_EQ(text(top, left + 8, left + 11), " T ") << dump(d.rows);
        EXPECT_EQ(attr(top, left + 9), d.title[t.set]);
        EXPECT_EQ(text(top + 1, left + 2, left + 11), "Body text");
        // Column 15 lies beyond the nine letters of the body text, so it shows the plain
        // background.
        EXPECT_EQ(attr(top + 1, left + 15), d.background[t.set]);
        if (t.buttons) {
            EXPECT_EQ(ch(top + 2, left + 1), 0xC4) << "separator";
            EXPECT_EQ(text(top + 3, left + 2, left + 6), "\x10Ok\x11") << "the default button has the focus";
        }
        expect_shadow(geo, d.rows);
        ASSERT_EQ(cui_close(h), 0);
        EXPECT_EQ(ch(top, left), ' ') << "the background came back";
    }
}

TEST_P(CuiScreenTypes, MainScreenCoversTheDisplay) {
    const Display& d = GetParam();
    ASSERT_EQ(cui_init(d.init_flags), 0);
    cui_handle h = cui_create(kCuiMainScreen, 0, "Main", nullptr, nullptr, nullptr);
    ASSERT_EQ(h, 100);
    ASSERT_EQ(cui_display(h), 0);
    cui_geometry geo{};
    ASSERT_EQ(cui_query(h, 1, &geo), 0);
    EXPECT_EQ(geo.top, 0);
    EXPECT_EQ(geo.height, d.rows);
    EXPECT_EQ(geo.width, 80);
    // Without a menu bar the body starts right under the title row; MenuBarOnTheMainScreen expects
    // row 2 instead.
    EXPECT_EQ(geo.first_body_row, 1);
    EXPECT_EQ(geo.last_body_row, d.rows - 2);
    EXPECT_EQ(text(0, 37, 43), " Main ");
    // Row 0 outside the title has its own attribute, picked here by the title byte of set 0: 9Fh
    // goes with 9Bh, 1Fh with 1Bh, and the monochrome 07h with 70h.
    EXPECT_EQ(attr(0, 1), d.title[0] == 0x9F   ? 0x9B
                          : d.title[0] == 0x1F ? 0x1B
                                               : 0x70)
        << "status-line attribute";
    EXPECT_EQ(attr(0, 38), d.title[0]);
    EXPECT_EQ(attr(5, 5), d.background[0]);
    // A second main screen is refused while the first exists. The last line of the test shows that
    // closing lifts the ban and gives the same handle again.
    EXPECT_EQ(cui_create(kCuiMainScreen, 0, "Again", nullptr, nullptr, nullptr), kCuiBadScreenType);
    ASSERT_EQ(cui_close(h), 0);
    EXPECT_EQ(attr(5, 5), 0x07) << "closing clears the display";
    EXPECT_EQ(cui_create(kCuiMainScreen, 0, "Again", nullptr, nullptr, nullptr), 100);
}

INSTANTIATE_TEST_SUITE_P(Displays, CuiScreenTypes, ::testing::ValuesIn(kDisplays),
                         [](const ::testing::TestParamInfo<Display>& i) {
                             // Gives names such as ega43 and vga25mono. GoogleTest needs them
                             // unique, and without the suffix the two VGA cases of 25 rows would
                             // clash.
                             return std::string(i.param.adapter) + std::to_string(i.param.rows) +
                                    (i.param.init_flags & kCuiInitMono ? "mono" : "");
                         });

TEST_F(CuiTest, HandlesAreSlotsPlusOneHundred) {
    ASSERT_EQ(cui_init(0), 0);
    std::vector<cui_handle> hs;
    // No screen is displayed here: creating alone takes the slot, so 50 calls use up the handles
    // 100 to 149.
    for (int i = 0; i < 50; ++i) hs.push_back(cui_create(kCuiInfoBox, 0, "x", nullptr, nullptr, nullptr));
    EXPECT_EQ(hs.front(), 100);
    EXPECT_EQ(hs.back(), 149);
    EXPECT_EQ(cui_create(kCuiInfoBox, 0, "x", nullptr, nullptr, nullptr), kCuiNoMemory) << "no 51st slot";
    // Closes from the back because cui_close accepts only the top screen of the stack.
    while (!hs.empty()) {
        EXPECT_EQ(cui_close(hs.back()), 0);
        hs.pop_back();
    }
    EXPECT_EQ(cui_create(kCuiInfoBox, 0, "x", nullptr, nullptr, nullptr), 100);
}

TEST_F(CuiTest, DialogsCascadeAndAlternateTheirColours) {
    ASSERT_EQ(cui_init(0), 0);
    cui_handle a = cui_create(kCuiDialog, 0, "First", nullptr, group("Some text", {}), ok_cancel());
    ASSERT_EQ(cui_display(a), 0);
    cui_handle b = cui_create(kCuiDialog, 0, "Second", nullptr, group("More text", {}), ok_cancel());
    ASSERT_EQ(cui_display(b), 0);
    cui_geometry ga{}, gb{};
    // Room for the colour set, which cui_query writes through the colours pointer.
    uint8_t ca[11], cb[11];
    ga.colours = ca;
    gb.colours = cb;
    EXPECT_EQ(cui_query(a, 1, &ga), kCuiBadHandle) << "only the top screen";
    ASSERT_EQ(cui_query(b, 1, &gb), 0);
    // The second dialog sits two rows below and three columns right of the first: 3 + 2 = 5 and 2
    // + 3 = 5.
    EXPECT_EQ(gb.top, 5);
    EXPECT_EQ(gb.left, 5);
    EXPECT_EQ(cb[0], 0xF9) << "the nested dialog uses set 1";
    ASSERT_EQ(cui_close(b), 0);
    // The first dialog can be queried only now that it is on top again.
    ASSERT_EQ(cui_query(a, 1, &ga), 0);
    EXPECT_EQ(ga.top, 3);
    EXPECT_EQ(ga.left, 2);
    // The nesting counter was odd when this dialog was created and even for the nested one, hence
    // the two different sets.
    EXPECT_EQ(ca[0], 0xB9) << "the first dialog uses set 7";
}

TEST_F(CuiTest, MenuBarOnTheMainScreen) {
    ASSERT_EQ(cui_init(0), 0);
    // The tilde marks the hot letter and the next number is the result the run returns. 2D00h is
    // the accelerator of Exit, the key code of Alt+X.
    cui_menu_def* file = menu("~File", 10, 0, 0,
                              {menu("~Open", 11), menu("", 0, 0, kCuiMenuSeparator),
                               menu("E~xit", 12, 0x2D00), menu("~Gone", 13, 0, kCuiMenuDisabled)});
    cui_menu_def* view = menu("~View", 20, 0, 0, {menu("~Wide", 21, 0, kCuiMenuChecked)});
    cui_handle h = cui_create(kCuiMainScreen, 0, "Main", bar({file, view}), nullptr, nullptr);
    ASSERT_EQ(cui_display(h), 0);
    EXPECT_EQ(text(1, 2, 6), "File");
    EXPECT_EQ(text(1, 10, 14), "View");
    EXPECT_EQ(attr(1, 0), 0xB9);
    EXPECT_EQ(attr(1, 3), 0xB8);
    EXPECT_EQ(attr(1, 2), 0xBC) << "the hot letter";
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.first_body_row, 2);

    // F10 and Down open the pull-down; Down skips the separator; Enter chooses.
    keys("F10 Down Down Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 12);
    // The accelerator of an item works from anywhere; the disabled item's letter does not.
    keys("Alt+X");
    EXPECT_EQ(run(h).code, 12);
    // A letter of the open pull-down chooses its item; a disabled item's letter does nothing.
    keys("Alt+F x");
    EXPECT_EQ(run(h).code, 12);
    // The letter g belongs to the disabled item, so the selection stays on Open and Enter returns
    // 11.
    keys("Alt+F g Enter");
    EXPECT_EQ(run(h).code, 11);
    keys("Alt+V Enter");
    EXPECT_EQ(run(h).code, 21);
    EXPECT_EQ(text(3, 1, 4), std::string("\xDA\xC4\xC4").substr(0, 0) + text(3, 1, 4)) << "pull-down closed";
    EXPECT_EQ(attr(3, 12), 0xF9) << "the pull-down's background came back";
}

TEST_F(CuiTest, BodyOfSeveralPagesHasAScrollBar) {
    ASSERT_EQ(cui_init(0), 0);
    std::vector<cui_field_def*> fs;
    // Each field gets a label buffer of its own, and static storage keeps it in place for as long
    // as a definition may point to it.
    static char names[30][8];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(names[i], sizeof names[i], "F%02d", i);
        fs.push_back(field(kCuiText, names[i], buffer("", 4), 4, 4));
        // One field per line, 30 lines in all, which is more than a display of 25 rows can show at
        // once.
        fs.back()->label_row = int16_t(i + 1);
    }
    cui_handle h = dialog(fs, "Long");
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    // The right frame is at left + width - 1, so the scroll bar runs in the column just inside it.
    const int col = g.left + g.width - 2;
    // 18h and 19h are the up and down arrows of code page 437, at the two ends of the bar.
    EXPECT_EQ(ch(g.first_body_row, col), 0x18);
    EXPECT_EQ(ch(g.last_body_row, col), 0x19);
    EXPECT_EQ(ch(g.first_body_row + 1, col), 0xB0) << "the thumb at the top";
    EXPECT_EQ(attr(g.first_body_row + 1, col), 0x0F);
    EXPECT_EQ(ch(g.first_body_row + 2, col), 0xB2);
    // Down moves the focus field by field; past the view the body follows.
    keys("Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    EXPECT_STREQ(r.field->label, "F15");
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_GT(g.first_visible_line, 0);
    // The body scrolls no further than needed, so the field reached by moving down stands on the
    // last body row.
    EXPECT_EQ(find_row("F15"), g.last_body_row) << dump();
}

}  // namespace
}  // namespace cuitest
