// A graphics frame on a terminal: each cell an upper half block (U+2580) whose foreground is the
// upper pixel and background the lower, the frame scaled to fit the cells. Scaling down keeps
// one-pixel lines: a cell's pixel takes the commonest colour of its block other than the frame's
// background, and the background only where the block holds nothing else. The characters the BIOS
// wrote over the graphics are drawn at the cell covering their first pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen/scanout.hpp"
#include "platform/screen/text_view.hpp"

namespace pcsim::terminal {

struct HalfBlockCell {
    uint32_t top = 0, bottom = 0;  // 0xRRGGBB
    char32_t overlay = 0;          // a character drawn instead of the block, 0 for none
    uint32_t overlay_colour = 0;   // its colour, over `bottom`
    bool operator==(const HalfBlockCell&) const = default;
};

struct HalfBlockPicture {
    int cols = 0, rows = 0;
    std::vector<HalfBlockCell> cells;  // rows * cols, row-major
    bool operator==(const HalfBlockPicture&) const = default;
};

// The frame on a terminal of `cols` x `rows` cells; `text` holds the characters written in the
// graphics mode (a view with no rows for none), in cells of 8 pixels by its char_height.
HalfBlockPicture half_block_picture(const screen::IndexedFrame& frame, const screen::TextScreenView& text,
                                    int cols, int rows);

// The nearest entry of the 256-colour palette's colour cube and grey ramp (16-255).
int nearest_256(uint32_t rgb);

}  // namespace pcsim::terminal
