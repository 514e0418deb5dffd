/*
 * Checks menus from creation to freeing on a simulated PC: the legend, size limits, cut texts,
 * redrawing, keys and fatal misuse. Tests read the screen cells and the menu record, and queue
 * keys before cl_menu_run, which returns the key that ended it. Fatal cases run in a child
 * process, where the exit code and text are compared. A replaced nothrow operator new lets them
 * make one chosen record allocation fail.
 */
#include "window/clmenu.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "console/clvideo.hpp"
#include "window/clwin.hpp"
#include "window/test_support.hpp"

namespace {
// Set inside a death test: the next record allocation of the library (a nothrow new) fails.
bool fail_next_record_allocation = false;
}  // namespace

// Replaces the library's nothrow form for the whole test program. The flag clears itself, so one
// allocation fails and later ones work; otherwise memory comes from the plain operator new, whose
// bad_alloc becomes the null that callers test for. Plain delete therefore suits these blocks.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (fail_next_record_allocation) {
        fail_next_record_allocation = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

using cltest::Cell;
using cltest::cell;
using cltest::row_text;
using pcsim::testing::TestMachine;

class ClMenu : public ::testing::Test {
  protected:
    void SetUp() override { cl_vmode_put(3); }
    int beeps_since(uint64_t mark) { return cltest::beeps(m, mark); }
    TestMachine tm;
    pcsim::Machine& m = tm.m();
};

// Pads on the left only, as the menu does: ESC in 38 columns gets (38 - 3) / 2 = 17 blanks.
std::string legend(const char* body, int inner) {
    int pad = (inner - int(std::string(body).size())) / 2;
    return std::string(pad > 0 ? size_t(pad) : 0, ' ') + body;
}

// The legend depends on the field under the cursor and on how many fields are selectable: the
// arrows need two, Enter a field that accepts it, and the SPACE word a check box. The language
// changes the words for Space and Esc.
TEST_F(ClMenu, LegendNamesTheKeysThatWork) {
    CLTEST_REQUIRE_DOS(m);
    struct Case {
        const char* name;
        std::function<void(cl_menu*)> build;
        const char* lang;
        const char* body;
    } cases[] = {
        {"plain fields only", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 0, 0, 0, 0, "text"); }, "ENG",
         "ESC"},
        {"one field taking Enter", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 1, 0, 0, "go"); },
         "ENG", "\x11\xC4\xD9 ESC"},
        {"two selectable, cursor on Enter",
         [](cl_menu* mn) {
             // The first selectable field added gets the cursor, so swapping the two adds in the
             // next case changes the key named.
             cl_menu_field_add(mn, 1, 1, 10, 1, 1, 0, 0, "go");
             cl_menu_field_add(mn, 2, 1, 10, 1, 0, 1, 0, "box");
         },
         "ENG", "\x19 \x18 \x11\xC4\xD9 ESC"},
        {"cursor on a check box",
         [](cl_menu* mn) {
             cl_menu_field_add(mn, 1, 1, 10, 1, 0, 1, 0, "box");
             cl_menu_field_add(mn, 2, 1, 10, 1, 1, 0, 0, "go");
         },
         "ENG", "\x19 \x18 SPACE ESC"},
        {"German check box", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 0, 1, 0, "x"); }, "DEU",
         "LEER ESC"},
        {"Spanish check box", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 0, 1, 0, "x"); }, "ESP",
         "ESPACIO ESC"},
        {"French check box", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 0, 1, 0, "x"); }, "fra",
         "ESPACE ECHAP"},
        {"Italian check box", [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 0, 1, 0, "x"); }, "ITA",
         "SPAZIO ESC"},
        {"selectable without Enter or box",
         [](cl_menu* mn) { cl_menu_field_add(mn, 1, 1, 10, 1, 0, 0, 0, "x"); }, "ENG", "ESC"},
    };
    for (const Case& c : cases) {
        // The menu takes its language at creation, so the variable is set first.
        wintest::set_env(m, "OPT_LANG", c.lang);
        cl_menu* mn = cl_menu_create(5, 15, 10, 49, 0x17);
        c.build(mn);
        cl_menu_show(mn);
        EXPECT_EQ(mn->fields[0].text.value(), legend(c.body, 38)) << c.name;
        // Rows 5 to 15 put the legend on row 5 + 9, and columns 10 to 49 leave 38 inside, starting
        // at 11.
        EXPECT_EQ(row_text(m, 5 + 9, 11, 11 + int(mn->fields[0].text->size())), *mn->fields[0].text)
            << c.name;
        cl_menu_free(mn);
    }
}

TEST_F(ClMenu, SizeLimits) {
    cl_menu* ok = cl_menu_create(0, 2, 0, 21, 0x17);  // 3 rows, 22 columns
    EXPECT_EQ(ok->fields.size(), 1u);
    EXPECT_EQ(ok->fields[0].row, 1);
    EXPECT_EQ(ok->fields[0].width, 20);
    cl_menu_free(ok);
    // Tops are checked before bottoms and rows before columns, and the first failure gives the
    // message: 25 to 27 reports 25. Rows 0 to 1 are only 2 of the 3 needed, and columns 0 to 20
    // only 21 of the 22.
    struct Case {
        int top, bottom, left, right;
        const char* text;
    } cases[] = {
        {0, 1, 0, 79, "Invalid row = 1"},   {25, 27, 0, 79, "Invalid row = 25"},
        {0, 25, 0, 79, "Invalid row = 25"}, {0, 2, 0, 20, "Invalid col = 20"},
        {0, 2, 80, 90, "Invalid col = 80"}, {0, 2, 60, 80, "Invalid col = 80"},
        {-1, 2, 0, 30, "Invalid row = -1"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                wintest::mirror_stdout(m);
                cl_menu_create(c.top, c.bottom, c.left, c.right, 0x17);
            },
            ::testing::ExitedWithCode(1), std::string("^") + c.text + "\r\n$");
    }
}

// A 70-character text keeps 58 characters in a check box of width 59 and 59 in a plain field. The
// legend is an entry too, so the eleventh entry, not the eleventh added field, raises the capacity
// to 20.
TEST_F(ClMenu, TextsAreCutToTheirFieldAndArrayGrowsByTen) {
    cl_menu* mn = cl_menu_create(2, 20, 0, 79, 0x17);
    std::string long_text(70, 'x');
    int box = cl_menu_field_add(mn, 1, 1, 59, 1, 0, 1, 1, long_text.c_str());
    int plain = cl_menu_field_add(mn, 2, 1, 59, 0, 0, 0, 1, long_text.c_str());
    EXPECT_EQ(mn->fields[size_t(box)].text->size(), 58u) << "the mark takes a column";
    EXPECT_EQ(mn->fields[size_t(plain)].text->size(), 59u);
    EXPECT_EQ(cl_menu_check_get(mn, box), 1);
    EXPECT_EQ(cl_menu_check_get(mn, plain), 0) << "checked is kept only for a check box";
    EXPECT_EQ(mn->capacity, 10);
    while (mn->fields.size() < 10) cl_menu_field_add(mn, 3, 1, 5, 0, 0, 0, 0, "f");
    EXPECT_EQ(mn->capacity, 10);
    cl_menu_field_add(mn, 3, 1, 5, 0, 0, 0, 0, "eleventh");
    EXPECT_EQ(mn->capacity, 20);
    cl_menu_free(mn);
}

TEST_F(ClMenu, SameTextDrawsNothingOtherTextRedraws) {
    cl_menu* mn = cl_menu_create(5, 12, 10, 40, 0x17);
    int f = cl_menu_field_add(mn, 2, 3, 10, 0, 0, 0, 0, "label");
    cl_menu_show(mn);
    EXPECT_EQ(row_text(m, 7, 13, 18), "label");
    // The cell at row 5 + 2, column 10 + 3 is overwritten behind the menu's back; a redraw would
    // bring back the l.
    cl_char_attr_put('#', 0x17, 7, 13);
    cl_menu_text_put(mn, f, "label");
    cl_menu_show(mn);
    EXPECT_EQ(cell(m, 7, 13).ch, '#') << "unchanged text is not drawn again";
    cl_menu_text_put(mn, f, "ab");
    cl_menu_show(mn);
    EXPECT_EQ(row_text(m, 7, 13, 18), std::string("ab") + std::string(3, '\0')) << "old cells blanked";
    cl_menu_hide(mn);
    EXPECT_EQ(mn->window, nullptr);
    cl_menu_free(mn);
}

TEST_F(ClMenu, KeysMoveWrapToggleAndBeep) {
    CLTEST_REQUIRE_DOS(m);
    cl_menu* mn = cl_menu_create(4, 14, 20, 59, 0x17);
    int alpha = cl_menu_field_add(mn, 1, 2, 20, 1, 1, 0, 0, "Alpha");
    cl_menu_field_add(mn, 2, 2, 20, 0, 0, 0, 0, "----");
    int beta = cl_menu_field_add(mn, 3, 2, 20, 1, 0, 1, 0, "Beta");
    int gamma = cl_menu_field_add(mn, 4, 2, 20, 1, 1, 0, 0, "Gamma");
    EXPECT_EQ(cl_menu_cursor_get(mn), alpha);

    // Down three times goes to Beta, Gamma and round to Alpha, passing over the plain line; Up
    // twice goes back to Gamma and Beta. Space checks Beta, Enter and x beep there, and Up reaches
    // Alpha, whose Enter ends the run.
    wintest::keys(tm, "Down Down Down Up Up Space Enter x Up Enter");
    uint64_t mark = m.trace().total();
    EXPECT_EQ(cl_menu_run(mn), 13);
    EXPECT_EQ(cl_menu_cursor_get(mn), alpha);
    EXPECT_EQ(cl_menu_check_get(mn, beta), 1);
    EXPECT_EQ(beeps_since(mark), 2) << "Enter on the check box and x";
    EXPECT_EQ(cell(m, 5, 22), (Cell{'A', 0x71})) << "highlight on Alpha";
    EXPECT_EQ(cell(m, 7, 22), (Cell{0x1A, 0x17})) << "Beta checked";
    EXPECT_EQ(cell(m, 8, 22), (Cell{'G', 0x17}));

    wintest::keys(tm, "Down Down Esc");
    EXPECT_EQ(cl_menu_run(mn), 27);
    EXPECT_EQ(cl_menu_cursor_get(mn), gamma);
    cl_menu_cursor_put(mn, 2);  // not selectable: stays
    EXPECT_EQ(cl_menu_cursor_get(mn), gamma);
    cl_menu_free(mn);
}

// The legend row (inner columns 21-58 of screen row 9) is redrawn as the cursor moves, and a hidden
// menu comes back whole at its next show.
TEST_F(ClMenu, LegendFollowsTheCursorAndAHiddenMenuShowsAgain) {
    CLTEST_REQUIRE_DOS(m);
    wintest::set_env(m, "OPT_LANG", "ENG");
    const std::vector<uint8_t> before = cltest::screen_bytes(m);
    cl_menu* mn = cl_menu_create(4, 10, 20, 59, 0x17);
    cl_menu_field_add(mn, 1, 2, 20, 1, 1, 0, 0, "Go");
    int box = cl_menu_field_add(mn, 2, 2, 20, 1, 0, 1, 0, "Box");
    auto shown_legend = [this] {
        std::string s = row_text(m, 9, 21, 59);
        for (char& c : s)
            if (c == '\0') c = ' ';  // cells blanked by a fill
        return s;
    };
    // The whole inner row is compared, so remains of an earlier legend would show up.
    auto expected = [](const char* body) {
        std::string s = legend(body, 38);
        return s + std::string(38 - s.size(), ' ');
    };
    cl_menu_show(mn);
    EXPECT_EQ(shown_legend(), expected("\x19 \x18 \x11\xC4\xD9 ESC"));

    wintest::keys(tm, "Down Esc");
    EXPECT_EQ(cl_menu_run(mn), 27);
    EXPECT_EQ(cl_menu_cursor_get(mn), box);
    EXPECT_EQ(shown_legend(), expected("\x19 \x18 SPACE ESC")) << "the Enter glyph gives way to SPACE";

    cl_menu_hide(mn);
    EXPECT_EQ(cltest::screen_bytes(m), before);
    // The record kept its cursor, so the check box comes back highlighted, with its mark cell
    // blank as it was never checked.
    cl_menu_show(mn);
    EXPECT_EQ(cell(m, 4, 20).ch, 0xC9) << "the window opens again";
    EXPECT_EQ(row_text(m, 5, 22, 24), "Go");
    EXPECT_EQ(cell(m, 6, 22), (Cell{' ', 0x71})) << "check mark cell highlighted";
    EXPECT_EQ(row_text(m, 6, 23, 26), "Box");
    EXPECT_EQ(shown_legend(), expected("\x19 \x18 SPACE ESC"));
    cl_menu_free(mn);
    EXPECT_EQ(cltest::screen_bytes(m), before);
}

// With one selectable field there is nowhere to move, and it has no box for Space to change, so
// three keys beep.
TEST_F(ClMenu, OneSelectableFieldRefusesUpAndDown) {
    CLTEST_REQUIRE_DOS(m);
    cl_menu* mn = cl_menu_create(4, 10, 20, 59, 0x17);
    cl_menu_field_add(mn, 1, 2, 20, 1, 1, 0, 0, "Only");
    wintest::keys(tm, "Up Down Space Esc");
    uint64_t mark = m.trace().total();
    EXPECT_EQ(cl_menu_run(mn), 27);
    EXPECT_EQ(beeps_since(mark), 3);
    cl_menu_free(mn);
}

TEST_F(ClMenu, MisuseIsFatal) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"freed menu",
         [] {
             cl_menu* mn = cl_menu_create(0, 5, 0, 30, 0x17);
             cl_menu_free(mn);
             cl_menu_show(mn);
         },
         "Invalid menu handle"},
        {"foreign menu",
         [] {
             // A default cl_menu has the right magic values, so only the missing entry in the set
             // of live menus gives it away.
             cl_menu fake;
             cl_menu_lang_get(&fake);
         },
         "Invalid menu handle"},
        {"field past the count", [] { cl_menu_text_put(cl_menu_create(0, 5, 0, 30, 0x17), 1, "x"); },
         "Invalid field"},
        {"negative field", [] { cl_menu_check_get(cl_menu_create(0, 5, 0, 30, 0x17), -1); }, "Invalid field"},
        {"no cursor", [] { cl_menu_cursor_get(cl_menu_create(0, 5, 0, 30, 0x17)); },
         "cl_menu_cursor_get: no cursor"},
        {"no memory for the menu (one blank)",
         [] {
             fail_next_record_allocation = true;
             cl_menu_create(0, 5, 0, 30, 0x17);
         },
         "Error: can't allocate memory\\."},
        {"no memory for its window (two blanks)",
         [] {
             cl_menu* mn = cl_menu_create(0, 5, 0, 30, 0x17);
             // Set after the menu exists, the flag hits the window's allocation; the two blanks
             // tell this message from the menu's own.
             fail_next_record_allocation = true;
             cl_menu_show(mn);
         },
         "Error:  can't allocate memory\\."},
    };
    // Each call runs in a child process, so its exit and the allocation flag it sets leave the
    // later cases alone.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                wintest::mirror_stdout(m);
                c.call();
            },
            ::testing::ExitedWithCode(1), std::string("^") + c.text + "\r\n$")
            << c.name;
    }
}

}  // namespace
