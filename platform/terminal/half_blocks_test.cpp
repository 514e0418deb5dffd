// Graphics frames as half-block cells: exact at their own size, thin lines kept when scaled down,
// the BIOS's characters placed over them, and colours for a 256-colour terminal.
#include "platform/terminal/half_blocks.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pcsim::terminal {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000;

// Colour 0 fills the frame and is black, so it is also the background unless a test paints over
// most of it.
screen::IndexedFrame frame(int w, int h) {
    screen::IndexedFrame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(size_t(w) * size_t(h), 0);
    f.colour.fill(kBlack);
    f.colour[1] = kWhite;
    f.colour[4] = kRed;
    return f;
}

void set(screen::IndexedFrame& f, int x, int y, uint8_t c) {
    f.pixels[size_t(y) * size_t(f.width) + size_t(x)] = c;
}

// Zero rows, so the overlay loop has nothing to visit.
const screen::TextScreenView kNoText{nullptr, 0, 0, 0, 0, false, 0, 0, 8, false, false};

TEST(HalfBlocks, AFrameAtItsOwnSizeIsExact) {
    screen::IndexedFrame f = frame(3, 4);
    set(f, 0, 0, 1);
    set(f, 1, 1, 4);
    set(f, 2, 3, 1);
    HalfBlockPicture p = half_block_picture(f, kNoText, 80, 25);
    ASSERT_EQ(p.cols, 3);
    ASSERT_EQ(p.rows, 2);
    EXPECT_EQ(p.cells[0], (HalfBlockCell{kWhite, kBlack}));
    EXPECT_EQ(p.cells[1], (HalfBlockCell{kBlack, kRed}));
    // Cell 5 is row 1, column 2, which covers pixel rows 2 and 3; the white pixel at y = 3 is its
    // lower half.
    EXPECT_EQ(p.cells[5], (HalfBlockCell{kBlack, kWhite}));
}

TEST(HalfBlocks, OnePixelLinesStayVisibleWhenScaledDown) {
    screen::IndexedFrame f = frame(640, 480);
    for (int x = 0; x < 640; ++x) set(f, x, 101, 1);  // a one-pixel row
    for (int y = 0; y < 480; ++y) set(f, 333, y, 4);  // a one-pixel column
    HalfBlockPicture p = half_block_picture(f, kNoText, 80, 24);
    ASSERT_EQ(p.cols, 80);
    ASSERT_EQ(p.rows, 24);
    // The 24 cell rows make 48 half rows, so this is 10: the top half of cell row 5.
    const int line_row = 101 * 48 / 480;  // the half-cell row holding y = 101
    const int col = 333 * 80 / 640;
    for (int c = 0; c < 80; ++c) {
        const HalfBlockCell& cell = p.cells[size_t(line_row / 2) * 80 + size_t(c)];
        const uint32_t shown = line_row % 2 ? cell.bottom : cell.top;
        // Column 41 is left out because both lines cross its block of 8 by 10 pixels. The red
        // line, drawn later, has 10 pixels there and the white one 7, so red shows.
        if (c != col) {
            EXPECT_EQ(shown, kWhite) << "column " << c;
        }
    }
    for (int r = 0; r < 24; ++r) {
        const HalfBlockCell& cell = p.cells[size_t(r) * 80 + size_t(col)];
        EXPECT_TRUE(cell.top == kRed || cell.bottom == kRed) << "row " << r;
    }
    EXPECT_EQ(p.cells[0], (HalfBlockCell{kBlack, kBlack})) << "the background stays where nothing is";
}

TEST(HalfBlocks, CharactersGoOverTheCellOfTheirFirstPixel) {
    screen::IndexedFrame f = frame(640, 200);
    std::vector<uint8_t> cells(80 * 25 * 2, 0);
    // Row 1, column 2 starts at pixel (16, 8). Its half row is 8 * 50 / 200 = 2, which lies in
    // cell row 1, so the character keeps its grid position.
    cells[(1 * 80 + 2) * 2] = 'A';
    cells[(1 * 80 + 2) * 2 + 1] = 4;
    screen::TextScreenView text{cells.data(), 80, 25, 0, 0, false, 0, 0, 8, false, false};
    HalfBlockPicture p = half_block_picture(f, text, 80, 25);
    const HalfBlockCell& cell = p.cells[size_t(1) * 80 + 2];
    EXPECT_EQ(cell.overlay, U'A');
    EXPECT_EQ(cell.overlay_colour, kRed);
    EXPECT_EQ(p.cells[size_t(1) * 80 + 3].overlay, 0u);
}

TEST(HalfBlocks, NearestOf256Colours) {
    struct Case {
        uint32_t rgb;
        int index;
    } cases[] = {{0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196},
                 {0x808080, 244}, {0x5F87AF, 67},  {0x0A0A0A, 232}};
    // 0x808080 is 7 away from cube level 135 in each channel but equals ramp level 128, so the
    // ramp wins. 0x5F87AF matches the cube exactly: 16 + 36 + 12 + 3 = 67.
    for (const Case& c : cases) EXPECT_EQ(nearest_256(c.rgb), c.index) << std::hex << c.rgb;
}

}  // namespace
}  // namespace pcsim::terminal
