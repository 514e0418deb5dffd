/*
 * Checks the input dialog and the error popup on a simulated PC by reading back its text screen,
 * BIOS cursor data and count of beeps. Each ClInput test starts from a fresh text mode 3 with
 * English legends. Tests that edit queue their keys before the call, which returns only at an
 * accepted Esc, so a key script must end with one. Comparing the screen before open and after
 * close shows that a dialog puts back what it covered.
 */
#include "window/clinput.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/clvideo.hpp"
#include "window/clmenu.hpp"
#include "window/clwin.hpp"
#include "window/test_support.hpp"

namespace {

using cltest::cell;
using cltest::row_text;
using cltest::screen_bytes;
using pcsim::testing::TestMachine;

class ClInput : public ::testing::Test {
  protected:
    void SetUp() override {
        cl_vmode_put(3);
        wintest::set_env(m, "OPT_LANG", "ENG");
    }
    int beeps_since(uint64_t mark) { return cltest::beeps(m, mark); }
    TestMachine tm;
    pcsim::Machine& m = tm.m();
};

// A prompt adds two rows: 7 rows start at (25 - 7) / 2 = 9, and 9 rows at (25 - 9) / 2 = 8.
TEST_F(ClInput, DialogHeightAndPlacement) {
    struct Case {
        const char* prompt;
        int top, bottom;
    } cases[] = {{"", 9, 15}, {"Enter a number", 8, 16}};
    for (const Case& c : cases) {
        char buffer[8] = "12";
        cl_input* in = cl_input_open("Test cycles", c.prompt, "0123456789", 5, buffer);
        EXPECT_EQ(in->window->top, c.top);
        EXPECT_EQ(in->window->bottom, c.bottom);
        EXPECT_EQ(in->window->left, (80 - 23) / 2) << "narrow dialogs are 23 wide";
        EXPECT_EQ(in->window->right, in->window->left + 22);
        int left = in->window->left;
        // "[12    ]" is 8 wide: column (23 - 8) / 2 = 7.
        EXPECT_EQ(row_text(m, c.top + 3, left + 7, left + 15), "[12    ]");
        EXPECT_EQ(in->field_col, 8);
        EXPECT_EQ(row_text(m, c.top + 1, left + 6, left + 17), "Test cycles");
        int height = c.bottom - c.top + 1;
        EXPECT_EQ(row_text(m, c.top + height - 2, left + 5, left + 18), "BACKSPACE ESC");
        if (*c.prompt) {
            EXPECT_EQ(row_text(m, c.top + 5, left + 4, left + 18), c.prompt);
        }
        EXPECT_EQ(m.mem().read8(0x451), c.top + 3);
        EXPECT_EQ(m.mem().read8(0x450), left + 8) << "cursor on the field's first character";
        cl_input_close(in);
    }
}

// Every case starts from the value 12 in a field of width 5, so the result tells whether the old
// value was kept, replaced or cut short. Refused keys beep and leave the buffer as it was.
TEST_F(ClInput, EditingRules) {
    CLTEST_REQUIRE_DOS(m);
    struct Case {
        const char* name;
        const char* keys;
        const char* result;
        int beeps;
    } cases[] = {
        {"Esc at once keeps the value", "Esc", "12", 0},
        {"first character replaces the value", "7 Esc", "7", 0},
        {"Backspace before typing beeps", "Backspace Esc", "12", 1},
        {"sixth character beeps", "\"123456\" Esc", "12345", 1},
        {"Backspace removes the last", "\"345\" Backspace Esc", "34", 0},
        {"not allowed characters and extended keys beep", "a F1 Enter 9 Esc", "9", 3},
        {"Esc on an empty field beeps and the dialog stays", "4 Backspace Esc 8 Esc", "8", 1},
    };
    for (const Case& c : cases) {
        char buffer[8] = "12";
        const std::vector<uint8_t> before = screen_bytes(m);
        cl_input* in = cl_input_open("Cycles", "", "0123456789", 5, buffer);
        int row = in->window->top + 3, col = in->window->left + in->field_col;
        wintest::keys(tm, c.keys);
        // The mark is taken after opening, so only beeps made while editing count.
        uint64_t mark = m.trace().total();
        cl_input_edit(in);
        EXPECT_STREQ(buffer, c.result) << c.name;
        EXPECT_EQ(beeps_since(mark), c.beeps) << c.name;
        if (std::strcmp(c.result, "12") != 0) {
            std::string shown = row_text(m, row, col, col + int(std::strlen(c.result)));
            EXPECT_EQ(shown, c.result) << c.name;
        }
        EXPECT_EQ(m.mem().read16(0x460), 0x2000) << "cursor hidden after Esc";
        cl_input_close(in);
        EXPECT_EQ(screen_bytes(m), before) << c.name;
    }
}

// No character of the old value stays on the screen once the first new one is typed.
TEST_F(ClInput, FirstCharacterBlanksTheWholeOldValue) {
    CLTEST_REQUIRE_DOS(m);
    char buffer[8] = "12345";
    cl_input* in = cl_input_open("Cycles", "", "0123456789", 5, buffer);
    int row = in->window->top + in->field_row, first = in->window->left + in->field_col;
    EXPECT_EQ(row_text(m, row, first - 1, first + 7), "[12345 ]");
    wintest::keys(tm, "7 Esc");
    cl_input_edit(in);
    EXPECT_STREQ(buffer, "7");
    // The fill leaves zero bytes in the cells, while the blank written after the 7 is a real
    // space, so the expected text holds one space and then three zeros.
    EXPECT_EQ(row_text(m, row, first - 1, first + 7), std::string("[7 ") + std::string(3, '\0') + " ]");
    cl_input_close(in);
}

// While keys are read the cursor is visible and waits where the next character goes.
TEST_F(ClInput, CursorShownOnTheNextTypingPosition) {
    CLTEST_REQUIRE_DOS(m);
    char buffer[8] = "12";
    cl_input* in = cl_input_open("Cycles", "", "0123456789", 3, buffer);
    int row = in->window->top + in->field_row, first = in->window->left + in->field_col;
    struct Seen {
        int row, col, shape;
    };
    std::vector<Seen> seen;
    // DOS function 7 of interrupt 0x21 reads a key without echo, so sampling there shows the
    // cursor as it stands during each wait; next then lets the read go on.
    pcsim::Hook hook = m.hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x07)
            seen.push_back({m.mem().read8(0x451), m.mem().read8(0x450), m.mem().read16(0x460)});
        next(r);
    });
    wintest::keys(tm, "1 2 3 4 Backspace Esc");
    cl_input_edit(in);
    // The hook refers to the local vector, so it has to go before the test returns.
    m.unhook(hook);
    const int offsets[] = {0, 1, 2, 3, 3, 2};  // the fourth character is refused
    ASSERT_EQ(seen.size(), std::size(offsets));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].row, row) << i;
        EXPECT_EQ(seen[i].col, first + offsets[i]) << i;
        EXPECT_EQ(seen[i].shape, 0x0607) << i;
    }
    EXPECT_STREQ(buffer, "12");
    cl_input_close(in);
}

// 90 is cut to 73, which makes the dialog 73 + 7 = 80 columns wide and starts it at column 0; the
// value loses 17 of its 90 characters.
TEST_F(ClInput, WidthIsCutTo73AndValueToTheWidth) {
    char buffer[100];
    std::memset(buffer, '1', 90);
    buffer[90] = '\0';
    cl_input* in = cl_input_open("T", "", "1", 90, buffer);
    EXPECT_EQ(in->width, 73);
    EXPECT_EQ(std::strlen(buffer), 73u);
    EXPECT_EQ(in->window->left, 0);
    EXPECT_EQ(in->window->right, 79);
    cl_input_close(in);
}

// Halves round down, as in (23 - 4) / 2 = 9. A width of 266 keeps only its low 8 bits, 10, which
// gives (10 - 2) / 2 = 4.
TEST(ClCtrOffset, HalfTheRoomOrZero) {
    struct Case {
        const char* text;
        int width, offset;
    } cases[] = {{"abc", 23, 10}, {"abcd", 23, 9}, {"abc", 3, 0}, {"abcdef", 3, 0}, {"ab", 256 + 10, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(cl_ctr_offset(c.text, c.width), c.offset) << c.text << "/" << c.width;
}

// The text's 14 characters start at (23 - 14) / 2 = 4, while the legend is centred in the 21 inner
// columns, (21 - 3) / 2 = 9, counted from beyond the border. Enter and Space are refused with a
// beep each.
TEST_F(ClInput, ErrorPopupWaitsForEscOnly) {
    CLTEST_REQUIRE_DOS(m);
    const std::vector<uint8_t> before = screen_bytes(m);
    cl_menu* pop = cl_error_popup_open("Disk not ready");
    cl_menu_show(pop);
    int width = 23, left = (80 - width) / 2;
    EXPECT_EQ(pop->top, 9);
    EXPECT_EQ(pop->bottom, 15);
    EXPECT_EQ(pop->left, left);
    EXPECT_EQ(row_text(m, 10, left + 9, left + 14), "Error");
    EXPECT_EQ(row_text(m, 12, left + 4, left + 18), "Disk not ready");
    EXPECT_EQ(row_text(m, 14, left + 1 + 9, left + 1 + 12), "ESC");
    EXPECT_EQ(cell(m, 9, left).ch, 0xC9);
    cl_menu_free(pop);
    EXPECT_EQ(screen_bytes(m), before);

    wintest::keys(tm, "Enter Space Esc");
    uint64_t mark = m.trace().total();
    cl_error_popup("Disk not ready");
    EXPECT_EQ(beeps_since(mark), 2);
    EXPECT_EQ(screen_bytes(m), before);
}

// The text leaves two columns unused on either side, so 80 - 4 = 76 of the 90 characters are
// shown.
TEST_F(ClInput, ErrorPopupTooWideIsCutToTheScreen) {
    std::string text(90, 'w');
    text.replace(0, 5, "start");
    cl_menu* pop = cl_error_popup_open(text.c_str());
    cl_menu_show(pop);
    EXPECT_EQ(pop->left, 0);
    EXPECT_EQ(pop->right, 79);
    EXPECT_EQ(row_text(m, 12, 2, 78), text.substr(0, 76));
    cl_menu_free(pop);
}

}  // namespace
