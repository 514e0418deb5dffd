// How a cell of the simulated text screen is shown on a real terminal: colours in the terminal's
// numbering, and the cursor's shape.
#pragma once

#include <cstdint>

#include "platform/screen/text_view.hpp"

namespace pcsim::terminal {

struct TerminalCellStyle {
    short foreground;  // colour number for the terminal's palette
    short background;
    bool bold;  // brightens the foreground where the terminal has only 8 colours
    bool blink;
    bool underline;

    friend bool operator==(const TerminalCellStyle&, const TerminalCellStyle&) = default;
};

// The style of an attribute byte, with the attribute meaning what it means on the PC's monitor
// (bit 7 blinks when `blink_enabled`, else it brightens the background; `mono` for the MDA's
// rules). `terminal_colours` is the number of colours the terminal has: with 256 or more the PC's
// exact colours are taken from the 6x6x6 cube and the grey ramp; with 16 the terminal's own
// 16 colours stand for them (the terminal's theme decides their shades); with 8, bright
// foregrounds are shown bold and bright backgrounds lose their brightness.
TerminalCellStyle terminal_cell_style(uint8_t attr, bool blink_enabled, bool mono, int terminal_colours);

// The terminal colour number that stands for PC colour `pc` (0-15, IRGB).
short terminal_colour(int pc, int terminal_colours);

enum class CursorShape : uint8_t { Hidden, Underline, Block };

// The cursor as the terminal shows it: hidden when the view hides it, when its start line lies
// below its end line, or when it is outside the view or outside a terminal of `rows` x `cols`;
// a block when it covers at least half of the character cell's lines, an underline otherwise.
CursorShape cursor_shape(const screen::TextScreenView& view, int rows, int cols);

}  // namespace pcsim::terminal
