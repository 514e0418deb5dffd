/*
 * Checks the mapping from PC attributes and cursor registers to terminal styles with tables of
 * hand-worked cases. The colour tables are also tested by rule: the 256-colour entries are turned
 * back into RGB and compared with the PC palette, and the smaller sets are compared bit by bit. A
 * wrong entry therefore shows even for a colour that the attribute cases leave out.
 */
#include "platform/terminal/cell_style.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/screen/text_colours.hpp"

namespace pcsim::terminal {
namespace {

// The first four members are the arguments of terminal_cell_style in order, and the last is the
// result expected.
struct StyleCase {
    uint8_t attr;
    bool blink_enabled;
    bool mono;
    int colours;
    TerminalCellStyle style;
};

// The low four bits of an attribute are the foreground. 4Eh has foreground 14 on background 4,
// which become 11 and 1 with 16 colours. 9Eh appears twice: with blinking on, its background is 1,
// shown as 4; with blinking off, bit 7 makes it 9, shown as 12.
TEST(TerminalCellStyle, AttributesInEachPalette) {
    // clang-format off
    const StyleCase cases[] = {
        {0x07, true, false, 16, {7, 0, false, false, false}},
        {0x1F, true, false, 16, {15, 4, false, false, false}},    // white on blue
        {0x1F, true, false, 256, {231, 19, false, false, false}},
        {0x1F, true, false, 8, {7, 4, true, false, false}},       // bright by bold
        {0x4E, true, false, 16, {11, 1, false, false, false}},    // yellow on red
        {0x4E, true, false, 256, {227, 124, false, false, false}},
        {0x06, true, false, 16, {3, 0, false, false, false}},     // brown
        {0x06, true, false, 256, {130, 16, false, false, false}},
        {0x08, true, false, 256, {240, 16, false, false, false}}, // dark grey
        {0x9E, true, false, 16, {11, 4, false, true, false}},     // bit 7 blinks
        {0x9E, false, false, 16, {11, 12, false, false, false}},  // bit 7 brightens the background
        {0xF0, false, false, 8, {0, 7, false, false, false}},     // 8 colours: bright background lost
        {0x07, true, true, 16, {7, 0, false, false, false}},      // mono normal
        {0x0F, true, true, 16, {15, 0, false, false, false}},     // mono bright
        {0x01, true, true, 16, {7, 0, false, false, true}},       // mono underline
        {0x89, true, true, 16, {15, 0, false, true, true}},       // mono bright underline, blinking
        {0x70, true, true, 16, {0, 7, false, false, false}},      // mono reverse
        {0x00, true, true, 16, {0, 0, false, false, false}},      // mono invisible
    };
    // clang-format on
    for (const StyleCase& c : cases) {
        EXPECT_EQ(terminal_cell_style(c.attr, c.blink_enabled, c.mono, c.colours), c.style)
            << std::hex << int(c.attr) << " colours " << std::dec << c.colours;
    }
}

// RGB of xterm's 256-colour palette entries 16-255.
uint32_t xterm_rgb(int index) {
    // The grey ramp: entry 240 gives 8 + 10 x 8 = 88 for all three components.
    if (index >= 232) {
        const uint32_t v = 8 + 10 * (index - 232);
        return v << 16 | v << 8 | v;
    }
    const int levels[] = {0, 95, 135, 175, 215, 255};
    // The cube counts in base 6 with red as the highest digit: entry 130 gives 114, digits 3, 1
    // and 0, and so the levels 175, 95 and 0.
    const int i = index - 16;
    return static_cast<uint32_t>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
}

TEST(TerminalColour, With256ColoursEachPcColourIsClose) {
    for (int pc = 0; pc < 16; ++pc) {
        const short t = terminal_colour(pc, 256);
        // Entries below 16 are often changed by the terminal's theme, and xterm_rgb does not
        // handle them.
        ASSERT_GE(t, 16);
        const uint32_t want = screen::kTextPalette[pc];
        const uint32_t got = xterm_rgb(t);
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>(want >> shift & 0xFF);
            const int b = static_cast<int>(got >> shift & 0xFF);
            // The cube has just six levels, so an exact match cannot be asked for: a component of
            // 85 may have to be shown as 95.
            EXPECT_LE(std::abs(a - b), 12) << "pc colour " << pc;
        }
    }
}

TEST(TerminalColour, With16Or8ColoursTheAnsiColourHasTheSameComponents) {
    for (int pc = 0; pc < 16; ++pc) {
        for (int colours : {16, 8}) {
            // PC blue is 1 and ANSI blue is 4, so bits 0 and 2 change places while green stays in
            // bit 1. Bit 3, the brightness, must be clear with 8 colours.
            const short t = terminal_colour(pc, colours);
            // PC colours are IRGB with blue in bit 0; ANSI colours have red in bit 0.
            EXPECT_EQ(t & 1, pc >> 2 & 1) << pc;
            EXPECT_EQ(t >> 1 & 1, pc >> 1 & 1) << pc;
            EXPECT_EQ(t >> 2 & 1, pc & 1) << pc;
            EXPECT_EQ(t >> 3 & 1, colours == 16 ? pc >> 3 & 1 : 0) << pc;
        }
    }
}

// start and end are raw register values, flag bits included. The terminal's size varies by case,
// while the view stays at 80 x 25.
struct CursorCase {
    const char* name;
    bool visible;
    uint8_t start, end;
    int row, col;
    int term_rows, term_cols;
    CursorShape shape;
};

TEST(CursorShape, FromTheCursorRegisters) {
    // Both limits on the position are tried. Row 25 is past the view although a 50-line terminal
    // would have it, and row 20 is past a 20-line terminal although the view has it. Row 19,
    // column 79 is the last cell that fits.
    const CursorCase cases[] = {
        {"VGA underline", true, 0x0D, 0x0E, 5, 10, 25, 80, CursorShape::Underline},
        {"CGA underline lines", true, 0x06, 0x07, 5, 10, 25, 80, CursorShape::Underline},
        {"full block", true, 0x00, 0x0F, 5, 10, 25, 80, CursorShape::Block},
        {"lower half", true, 0x08, 0x0F, 5, 10, 25, 80, CursorShape::Block},
        {"three lines", true, 0x0C, 0x0E, 5, 10, 25, 80, CursorShape::Underline},
        {"upper half", true, 0x00, 0x07, 5, 10, 25, 80, CursorShape::Block},
        {"disabled by bit 5", true, 0x2D, 0x0E, 5, 10, 25, 80, CursorShape::Hidden},
        {"start below end", true, 0x0E, 0x0D, 5, 10, 25, 80, CursorShape::Hidden},
        {"view hides it", false, 0x0D, 0x0E, 5, 10, 25, 80, CursorShape::Hidden},
        {"off the screen", true, 0x0D, 0x0E, 25, 0, 50, 132, CursorShape::Hidden},
        {"beyond a small terminal", true, 0x0D, 0x0E, 20, 10, 20, 80, CursorShape::Hidden},
        {"last cell of a small terminal", true, 0x0D, 0x0E, 19, 79, 20, 80, CursorShape::Underline},
    };
    // Two bytes for each cell; the contents can stay zero because the shape depends on the cursor
    // fields and sizes alone.
    uint8_t cells[80 * 25 * 2] = {};
    for (const CursorCase& c : cases) {
        // Filled by position: columns come before rows, but the cursor's row before its column.
        // The 16 is the character height.
        const screen::TextScreenView view{cells,   80,    25, c.row, c.col, c.visible,
                                          c.start, c.end, 16, true,  false};
        EXPECT_EQ(cursor_shape(view, c.term_rows, c.term_cols), c.shape) << c.name;
    }
}

}  // namespace
}  // namespace pcsim::terminal
