/*
 * Shrinks a palette frame to fit a grid of terminal cells, two stacked pixels to a cell, and turns
 * RGB colours into 256-colour palette numbers. The background is found first, because block_colour
 * needs it to tell a thin line from empty space. The half-cell colours are then gathered in one
 * array and paired into cells, and the characters are laid over the finished cells last.
 * nearest_256 stands apart: it works on a single colour and needs no frame.
 */
#include "platform/terminal/half_blocks.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/screen/cp437.hpp"

namespace pcsim::terminal {

namespace {

// The frame's background: its commonest colour number.
uint8_t background_of(const screen::IndexedFrame& f) {
    // Among equally common colours the lowest number wins, as max_element returns the first
    // maximum.
    std::array<uint32_t, 256> count{};
    for (uint8_t p : f.pixels) ++count[p];
    return uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
}

// The colour number standing for the source block [x0, x1) x [y0, y1).
uint8_t block_colour(const screen::IndexedFrame& f, int x0, int x1, int y0, int y1, uint8_t background) {
    if (x1 - x0 == 1 && y1 - y0 == 1) return f.at(x0, y0);
    std::array<uint16_t, 256> count{};
    // Stays -1 while the block shows nothing but background. A tie keeps the colour that reached
    // the count first. With background 0, the pixels 0 0 0 4 give 4.
    int best = -1;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = &f.pixels[size_t(y) * size_t(f.width)];
        for (int x = x0; x < x1; ++x) {
            const uint8_t p = row[x];
            if (p == background) continue;
            if (++count[p] > (best < 0 ? 0 : count[best])) best = p;
        }
    }
    return best < 0 ? background : uint8_t(best);
}

int square(int v) {
    return v * v;
}

}  // namespace

HalfBlockPicture half_block_picture(const screen::IndexedFrame& frame, const screen::TextScreenView& text,
                                    int cols, int rows) {
    HalfBlockPicture pic;
    if (frame.width <= 0 || frame.height <= 0 || cols <= 0 || rows <= 0) return pic;
    // Never scaled up: a small frame takes the top-left cells.
    pic.cols = std::min(cols, frame.width);
    pic.rows = std::min(rows, (frame.height + 1) / 2);
    // An odd height leaves the last cell without a lower pixel: 5 lines make 3 rows but target_h
    // is 5, so the sixth half row keeps the background that column_colour is filled with.
    const int target_h = std::min(pic.rows * 2, frame.height);
    pic.cells.resize(size_t(pic.cols) * size_t(pic.rows));
    const uint8_t background = background_of(frame);
    std::vector<uint32_t> column_colour(size_t(pic.cols) * size_t(pic.rows) * 2, frame.colour[background]);
    for (int ty = 0; ty < target_h; ++ty) {
        const int y0 = int(int64_t(ty) * frame.height / target_h);
        const int y1 = std::max(y0 + 1, int(int64_t(ty + 1) * frame.height / target_h));
        for (int tx = 0; tx < pic.cols; ++tx) {
            const int x0 = int(int64_t(tx) * frame.width / pic.cols);
            const int x1 = std::max(x0 + 1, int(int64_t(tx + 1) * frame.width / pic.cols));
            column_colour[size_t(ty) * size_t(pic.cols) + size_t(tx)] =
                frame.colour[block_colour(frame, x0, x1, y0, y1, background)];
        }
    }
    for (int r = 0; r < pic.rows; ++r) {
        for (int c = 0; c < pic.cols; ++c) {
            HalfBlockCell& cell = pic.cells[size_t(r) * size_t(pic.cols) + size_t(c)];
            cell.top = column_colour[size_t(2 * r) * size_t(pic.cols) + size_t(c)];
            cell.bottom = column_colour[size_t(2 * r + 1) * size_t(pic.cols) + size_t(c)];
        }
    }
    const int char_h = text.char_height > 0 ? text.char_height : 8;
    for (int r = 0; r < text.rows; ++r) {
        for (int c = 0; c < text.cols; ++c) {
            const uint8_t ch = screen::cell_char(text, r, c);
            if (ch == 0 || ch == 0x20) continue;
            const int x = c * 8, y = r * char_h;
            // This also keeps the cell index below in range: x under the width puts tc under
            // pic.cols, and y under the height puts tr under pic.rows.
            if (x >= frame.width || y >= frame.height) continue;
            const int tc = int(int64_t(x) * pic.cols / frame.width);
            const int tr = int(int64_t(y) * target_h / frame.height) / 2;
            HalfBlockCell& cell = pic.cells[size_t(tr) * size_t(pic.cols) + size_t(tc)];
            cell.overlay = screen::cp437_to_unicode(ch);
            cell.overlay_colour = frame.colour[screen::cell_attr(text, r, c)];
        }
    }
    return pic;
}

int nearest_256(uint32_t rgb) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int rgb_of[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
    int cube[3];
    int cube_distance = 0;
    // The distance is a sum of squares per channel, so the best level for each channel on its own
    // gives the nearest cube entry.
    for (int i = 0; i < 3; ++i) {
        int best = 0;
        for (int l = 1; l < 6; ++l)
            if (std::abs(kLevels[l] - rgb_of[i]) < std::abs(kLevels[best] - rgb_of[i])) best = l;
        cube[i] = best;
        cube_distance += square(kLevels[best] - rgb_of[i]);
    }
    const int grey = (rgb_of[0] + rgb_of[1] + rgb_of[2]) / 3;
    // Rounds to the nearest ramp level from 8 to 238 in steps of 10: grey 128 gives (128 - 8 + 5)
    // / 10 = 12, level 128, entry 244.
    const int step = std::clamp((grey - 8 + 5) / 10, 0, 23);
    const int level = 8 + 10 * step;
    const int grey_distance =
        square(level - rgb_of[0]) + square(level - rgb_of[1]) + square(level - rgb_of[2]);
    if (grey_distance < cube_distance) return 232 + step;
    return 16 + 36 * cube[0] + 6 * cube[1] + cube[2];
}

}  // namespace pcsim::terminal
