// A read-only view of a text-mode screen as the video memory holds it.
#pragma once

#include <cstdint>

namespace pcsim::screen {

// `cells` holds rows*cols (character, attribute) byte pairs, row-major, a row being cols*2 bytes.
// The cursor's scan lines are the CRTC's cursor start and end registers; bit 5 of the start disables
// the cursor, as on the VGA.
struct TextScreenView {
    const uint8_t* cells;
    int cols;
    int rows;
    int cursor_row;
    int cursor_col;
    bool cursor_visible;
    uint8_t cursor_start, cursor_end;
    int char_height;     // scan lines per character row
    bool blink_enabled;  // attribute bit 7 blinks (true) or selects a bright background (false)
    bool mono;           // monochrome adapter: attributes in the MDA sense
};

inline uint8_t cell_char(const TextScreenView& view, int row, int col) {
    return view.cells[(row * view.cols + col) * 2];
}

inline uint8_t cell_attr(const TextScreenView& view, int row, int col) {
    return view.cells[(row * view.cols + col) * 2 + 1];
}

}  // namespace pcsim::screen
