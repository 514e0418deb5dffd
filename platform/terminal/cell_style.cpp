/*
 * Turns the PC's text attributes and cursor registers into what a terminal can show. An attribute
 * is first resolved to RGB by the screen code, then looked up in the PC palette, and the index
 * found is mapped to the terminal's numbering.
 */
#include "platform/terminal/cell_style.hpp"

#include <algorithm>

#include "platform/screen/text_colours.hpp"

namespace pcsim::terminal {

namespace {

// ANSI colour numbers (red = 1, blue = 4) for the PC's IRGB colours (blue = 1, red = 4).
constexpr short kAnsiForPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The nearest of the 256-colour palette's cube and grey-ramp entries for each VGA text colour.
constexpr short k256ForPc[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

int palette_index(uint32_t rgb) {
    const auto& p = screen::kTextPalette;
    // A colour outside the palette counts as 7, light grey.
    const auto it = std::find(p.begin(), p.end(), rgb);
    return it == p.end() ? 7 : static_cast<int>(it - p.begin());
}

}  // namespace

short terminal_colour(int pc, int terminal_colours) {
    pc &= 15;
    if (terminal_colours >= 256) return k256ForPc[pc];
    if (terminal_colours >= 16) return kAnsiForPc[pc];
    // Drops the brightness bit: yellow, 14, maps to 11 and then to 3. Bold makes up for it in the
    // foreground.
    return static_cast<short>(kAnsiForPc[pc] & 7);
}

TerminalCellStyle terminal_cell_style(uint8_t attr, bool blink_enabled, bool mono, int terminal_colours) {
    const screen::CellColours c = screen::cell_colours(attr, blink_enabled, mono);
    const int fg = palette_index(c.foreground);
    const int bg = palette_index(c.background);
    return {terminal_colour(fg, terminal_colours), terminal_colour(bg, terminal_colours),
            terminal_colours < 16 && fg >= 8, blink_enabled && (attr & 0x80), c.underline};
}

CursorShape cursor_shape(const screen::TextScreenView& view, int rows, int cols) {
    const int start = view.cursor_start & 0x1F;
    const int end = view.cursor_end & 0x1F;
    const bool inside = view.cursor_row >= 0 && view.cursor_col >= 0 && view.cursor_row < view.rows &&
                        view.cursor_col < view.cols && view.cursor_row < rows && view.cursor_col < cols;
    if (!view.cursor_visible || (view.cursor_start & 0x20) || start > end || !inside)
        return CursorShape::Hidden;
    // With 16 lines, 8 to 15 make 8 x 2 = 16, a block; 12 to 14 make 6, an underline.
    return (end - start + 1) * 2 >= view.char_height ? CursorShape::Block : CursorShape::Underline;
}

}  // namespace pcsim::terminal
