// The 80x25 screen and its cursor copied out and back, in colour text mode and in mode 7.
#include "apps/testhub/screen_save.hpp"

#include <gtest/gtest.h>

#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"
#include "window/clcons.hpp"

namespace {

// The character repeats after 256 cells and the attribute after 127, so no two of the 2000 cells
// are alike and a shifted copy is noticed. Cell 0 is 0101h and cell 81 is 5238h.
uint16_t cell(int i) {
    return uint16_t(((i * 7 + 1) & 0xFF) | ((i % 127 + 1) << 8));
}

void fill(uint16_t seg) {
    for (int i = 0; i < kSavedCells; ++i) pcsim::pokew({seg, uint16_t(i * 2)}, cell(i));
}

// Counts the cells that differ from the pattern, so 0 means the screen is complete.
int mismatches(uint16_t seg) {
    int bad = 0;
    for (int i = 0; i < kSavedCells; ++i) bad += pcsim::peekw({seg, uint16_t(i * 2)}) != cell(i);
    return bad;
}

void expect_cursor(uint8_t row, uint8_t col, uint8_t start, uint8_t end) {
    uint8_t r = 0, c = 0, s = 0, e = 0;
    cl_cur_pos_get(&r, &c);
    cl_cur_shape_get(&s, &e);
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, col);
    EXPECT_EQ(s, start);
    EXPECT_EQ(e, end);
}

TEST(ScreenSave, AScreenSavedInModeThreeComesBackAfterAnotherMode) {
    pcsim::testing::TestMachine tm;
    cl_vmode_put(3);
    fill(0xB800);
    cl_cur_pos_put(17, 62);
    cl_cur_shape_put(2, 9);
    saved_screen saved{};
    screen_save(&saved);
    // Cell 81 is on the second row, so a wrong row length or byte offset would show here.
    EXPECT_EQ(saved.cells[81], cell(81));
    EXPECT_EQ(saved.cursor_row, 17);
    EXPECT_EQ(saved.cursor_col, 62);

    cl_vmode_put(1);  // what a child might leave: 40 columns, a cleared screen
    cl_cur_pos_put(0, 3);
    // Back to mode 3 before the restore, as screen_restore requires.
    cl_vmode_put(3);
    // Shows that the pattern is really gone; without this the check after the restore would prove
    // nothing.
    ASSERT_NE(mismatches(0xB800), 0);
    screen_restore(&saved);
    EXPECT_EQ(mismatches(0xB800), 0);
    expect_cursor(17, 62, 2, 9);
}

TEST(ScreenSave, ModeSevenCopiesToAndFromB000) {
    pcsim::testing::TestMachine tm;
    cl_vmode_put(7);
    fill(0xB000);
    // A marker in the other segment, which neither the save nor the restore may touch in mode 7.
    pcsim::pokew({0xB800, 0}, 0x1234);
    cl_cur_pos_put(24, 79);
    cl_cur_shape_put(11, 12);
    saved_screen saved{};
    screen_save(&saved);
    EXPECT_EQ(saved.cells[0], cell(0)) << "read from B000h, not B800h";

    // Blanks with attribute 7 wipe out the pattern, so only the restore can bring it back.
    for (int i = 0; i < kSavedCells; ++i) pcsim::pokew({0xB000, uint16_t(i * 2)}, 0x0720);
    cl_cur_pos_put(0, 0);
    screen_restore(&saved);
    EXPECT_EQ(mismatches(0xB000), 0);
    EXPECT_EQ(pcsim::peekw({0xB800, 0}), 0x1234) << "B800h untouched";
    expect_cursor(24, 79, 11, 12);
}

}  // namespace
