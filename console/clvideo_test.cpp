/*
 * Checks text output, screen size, cursor and error colours on a simulated machine. The ClVideo
 * tests share a fixture that starts each of them in mode 3; they write through the library and
 * read the result back from screen cells and the BIOS data area. Monitor-dependent colours need
 * their own profile, so that test builds its machines itself.
 */
#include "console/clvideo.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/clcolor.hpp"
#include "console/test_support.hpp"

namespace {

using cltest::Cell;
using cltest::cell;
using cltest::row_text;
using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;

// The BIOS data area keeps the cursor shape as a word at 0040:0060, linear address 460h.
uint16_t cursor_shape(pcsim::Machine& m) {
    return m.mem().read16(0x460);
}
// The BIOS stores the column at 0040:0050 and the row one byte above it; the pair is turned round
// to give row first.
std::pair<int, int> cursor_pos(pcsim::Machine& m) {
    return {m.mem().read8(0x451), m.mem().read8(0x450)};
}

class ClVideo : public ::testing::Test {
  protected:
    // The machine is a member and therefore exists before this mode call reaches its BIOS.
    void SetUp() override { cl_vmode_put(3); }
    TestMachine tm;
    pcsim::Machine& m = tm.m();
};

TEST_F(ClVideo, CentringPlacesTextsByLength) {
    struct Case {
        const char* text;
        int centre;  // -1: the screen's centre
        // The start is centre - (length - 1) / 2 in whole numbers: on centre 10, ab starts at 10
        // and abc at 9. The empty text gives -1 / 2 = 0, so it starts at the centre.
        int first;
    } cases[] = {
        {"0123456789", -1, 36}, {"0123456789A", -1, 35}, {"X", -1, 40},
        {"ab", 10, 10},         {"abc", 10, 9},          {"", -1, 40},
    };
    for (const Case& c : cases) {
        // A fresh background in attribute 07h lets the checks of the neighbouring cells notice any
        // stray write.
        cl_scr_fill(0x07);
        if (c.centre < 0)
            cl_str_ctr(c.text, 0x1E, 5);
        else
            cl_str_ctr_col(c.text, 0x1E, 5, c.centre);
        int len = int(std::strlen(c.text));
        EXPECT_EQ(row_text(m, 5, c.first, c.first + len), c.text) << c.text;
        // An empty text writes no cell and does not move the cursor, so there is nothing more to
        // check.
        if (len) {
            EXPECT_EQ(cell(m, 5, c.first).attr, 0x1E);
            EXPECT_EQ(cell(m, 5, c.first - 1).attr, 0x07) << "nothing left of the text";
            EXPECT_EQ(cell(m, 5, c.first + len).attr, 0x07) << "nothing right of the text";
            EXPECT_EQ(cursor_pos(m), std::make_pair(5, c.first + len - 1)) << "cursor on the last cell";
        }
    }
}

TEST_F(ClVideo, CharacterPutLeavesCursorOnItsCell) {
    cl_char_attr_put('Q', 0x4F, 7, 12);
    EXPECT_EQ(cell(m, 7, 12), (Cell{'Q', 0x4F}));
    EXPECT_EQ(cursor_pos(m), std::make_pair(7, 12));
    uint8_t ch = 0, attr = 0;
    cl_char_attr_get(7, 12, &ch, &attr);
    EXPECT_EQ(ch, 'Q');
    EXPECT_EQ(attr, 0x4F);
}

TEST_F(ClVideo, StringWritesWithoutClipping) {
    // The text starts two cells before the right edge of 80 columns, so only A and B fit on row 3.
    cl_str_attr_put("ABCDE", 0x70, 3, 78);
    EXPECT_EQ(row_text(m, 3, 78, 80), "AB");
    EXPECT_EQ(cell(m, 3, 79).attr, 0x70);
}

TEST_F(ClVideo, FillAndBorderCoverTheWholeScreen) {
    // The text left in the middle must be gone after the fill; cell (12, 30) is checked for a
    // blank.
    cl_str_attr_put("junk", 0x07, 12, 30);
    cl_scr_fill(0x47);
    cl_border(0x47);
    const struct {
        int row, col;
        uint8_t ch;
    } glyphs[] = {
        {0, 0, 0xC9},   {0, 79, 0xBB}, {24, 0, 0xC8}, {24, 79, 0xBC}, {0, 1, 0xCD},  {0, 78, 0xCD},
        {24, 40, 0xCD}, {1, 0, 0xBA},  {23, 0, 0xBA}, {12, 79, 0xBA}, {12, 30, ' '}, {1, 1, ' '},
    };
    // The table covers the corners, cells on all four edges and the blank inside, all in the same
    // attribute.
    for (const auto& g : glyphs)
        EXPECT_EQ(cell(m, g.row, g.col), (Cell{g.ch, 0x47})) << g.row << "," << g.col;
}

TEST_F(ClVideo, ModeRowsAndColumns) {
    struct Case {
        uint8_t mode;
        int rows, cols;
    } cases[] = {{3, 25, 80}, {1, 25, 40}, {3, 25, 80}};
    // Returning to mode 3 after the 40-column mode shows that the size is queried anew and not
    // remembered.
    for (const Case& c : cases) {
        cl_vmode_put(c.mode);
        EXPECT_EQ(cl_vmode_get(), c.mode);
        EXPECT_EQ(cl_vrows_get(), c.rows) << int(c.mode);
        EXPECT_EQ(cl_vcolumns_get(), c.cols) << int(c.mode);
    }
}

// The graphics modes' row counts, with the mode as the BIOS reports it (0040:0049).
TEST_F(ClVideo, RowsOfGraphicsModes) {
    const struct {
        uint8_t mode;
        int rows;
    } cases[] = {{0x11, 30}, {0x12, 30}, {0x48, 50}, {0x13, 25}, {0x10, 25}, {0x07, 25}};
    for (const auto& c : cases) {
        // Writing the BIOS mode byte directly changes what the mode query reports without a real
        // switch to that mode.
        m.mem().write8(0x449, c.mode);
        EXPECT_EQ(cl_vrows_get(), c.rows) << int(c.mode);
    }
}

TEST_F(ClVideo, CursorHiddenByBeginAndBackAfterEnd) {
    uint16_t standard = cursor_shape(m);
    cl_vid_begin();
    // Bit 5 of the start-line byte, 20h here, hides the text cursor.
    EXPECT_EQ(cursor_shape(m), 0x2000);
    EXPECT_EQ(cl_vmode_get(), 3);
    cl_vid_end();
    EXPECT_EQ(cursor_shape(m), standard);
}

TEST(ClColor, ErrorColourByMonitor) {
    struct Case {
        const char* monitor;
        int mono;
        // 47h is light grey on red; 70h is black on light grey, which a monochrome monitor can
        // show.
        uint8_t colour;
    } cases[] = {{"color", 0, 0x47}, {"mono", 1, 0x70}};
    for (const Case& c : cases) {
        TestMachine tm(
            virtual_profile("monitor = \"color\"", std::string("monitor = \"") + c.monitor + "\""));
        EXPECT_EQ(cl_mono_monitor(), c.mono) << c.monitor;
        EXPECT_EQ(cl_err_color_get(), c.colour) << c.monitor;
    }
}

}  // namespace
