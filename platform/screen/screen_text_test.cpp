/*
 * Checks the trimmed text and the cell dump against exact strings, using small screens built in
 * memory whose unwritten cells are spaces.
 */
#include "platform/screen/screen_text.hpp"

#include <gtest/gtest.h>

#include "platform/screen/test_screen.hpp"

namespace pcsim::screen {
namespace {

TEST(ScreenText, RowsAreTrimmedOfTrailingBlanks) {
    TestScreen screen(10, 4);
    screen.put(0, 0, "ab  c", 0x07);
    // The explicit length of 5 keeps the NUL bytes; a plain literal would end at the first one.
    screen.put(1, 2, std::string_view("x\0\0 \0", 5), 0x07);  // NUL cells show as blanks
    screen.put(2, 0, "y  \xFF", 0x07);                        // FFh is a character, not a blank
    EXPECT_EQ(screen_text(screen.view()), "ab  c\n  x\ny  \u00A0\n\n");
}

TEST(ScreenText, CodePageBytesBecomeUtf8) {
    TestScreen screen(6, 3);
    screen.put(0, 0, "\xC9\xCD\xCD\xBB", 0x1F);
    screen.put(1, 0, "\xBAGr\x81\xE1", 0x1F);
    screen.put(2, 0, "\x11\xC4\xD9 \x01", 0x70);
    EXPECT_EQ(screen_text(screen.view()), "╔══╗\n║Grüß\n◄─┘ ☺\n");
}

TEST(ScreenText, AttributesDoNotChangeTheText) {
    TestScreen plain(4, 1);
    // Both the fill attribute and the written one differ from the plain screen's, so an attribute
    // that affected the text would show in either kind of cell.
    TestScreen coloured(4, 1, 16, 0x4F);
    plain.put(0, 0, "ok", 0x07);
    coloured.put(0, 0, "ok", 0x9E);
    EXPECT_EQ(screen_text(plain.view()), screen_text(coloured.view()));
}

TEST(ScreenCellsDump, ShowsEveryCellAndRunsOfAttributes) {
    TestScreen screen(6, 2);
    screen.put(0, 0, "Hi", 0x1E);
    screen.put(1, 3, "\xDB", 0x4F);
    TextScreenView view = screen.view();
    // The view has its own cursor fields, so they can be set without touching the screen.
    view.cursor_row = 1;
    view.cursor_col = 4;
    view.cursor_visible = true;
    view.cursor_start = 0x06;
    view.cursor_end = 0x07;
    EXPECT_EQ(screen_cells_dump(view),
              "6x2 cursor 1,4 on 06-07\n"
              "|Hi    |\n"
              "1E*2 07*4\n"
              "|   █  |\n"
              "07*3 4F*1 07*2\n");
}

TEST(ScreenCellsDump, HiddenCursor) {
    TestScreen screen(1, 1, 16, 0x00);
    EXPECT_EQ(screen_cells_dump(screen.view()), "1x1 cursor 0,0 off 0E-0F\n| |\n00*1\n");
}

}  // namespace
}  // namespace pcsim::screen
