// Cell output, saved rectangles, windows with shadow, hot-key texts and vertical scroll bars.

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"

namespace cui {

Drawing::Drawing() {
    cui_mouse_hide();
}

Drawing::~Drawing() {
    cui_mouse_show();
}

namespace {

pcsim::FarPtr cell_at(int row, int col) {
    // A cell takes two bytes, character and attribute, so row 1, column 5 is at offset 170.
    return {ctx().video_seg, uint16_t((row * 80 + col) * 2)};
}

// Clips a run of cells to the display and the clip rows; false when nothing is left.
bool clip(int row, int& col, int& count, int* skipped = nullptr) {
    const Context& c = ctx();
    if (row < 0 || row >= c.rows || row < c.clip_top || row > c.clip_bottom || count <= 0) return false;
    int skip = 0;
    if (col < 0) {
        // With col -3 and count 10, skip is 3 and 7 cells remain from column 0. Callers with a
        // source or target buffer advance it by skip, so that the visible cells keep their own
        // data.
        skip = -col;
        count += col;
        col = 0;
    }
    if (col + count > 80) count = 80 - col;
    if (skipped) *skipped = skip;
    return count > 0;
}

}  // namespace

void out_text(int row, int col, const char* text, int count, uint8_t attr) {
    int skip = 0;
    if (!clip(row, col, count, &skip)) return;
    if (ctx().bios_output)
        cui_cells_text_bios(text + skip, row, col, count, attr);
    else
        cui_cells_text_direct(text + skip, cell_at(row, col), count, attr);
}

void out_fill(int row, int col, uint8_t ch, int count, uint8_t attr) {
    if (!clip(row, col, count)) return;
    if (ctx().bios_output)
        cui_cells_fill_bios(ch, row, col, count, attr);
    else
        cui_cells_fill_direct(ch, cell_at(row, col), count, attr);
}

void out_attr(int row, int col, int count, uint8_t attr) {
    if (!clip(row, col, count)) return;
    if (ctx().bios_output)
        cui_cells_attr_bios(attr, row, col, count);
    else
        cui_cells_attr_direct(attr, cell_at(row, col), count);
}

void out_read(int row, int col, int count, uint8_t* cells) {
    int skip = 0;
    if (!clip(row, col, count, &skip)) return;
    if (ctx().bios_output)
        cui_cells_read_bios(row, col, count, cells + 2 * skip);
    else
        cui_cells_read_direct(cell_at(row, col), count, cells + 2 * skip);
}

void out_write(int row, int col, int count, const uint8_t* cells) {
    int skip = 0;
    if (!clip(row, col, count, &skip)) return;
    if (ctx().bios_output)
        cui_cells_write_bios(row, col, count, cells + 2 * skip);
    else
        cui_cells_write_direct(cell_at(row, col), count, cells + 2 * skip);
}

uint8_t out_char(int row, int col) {
    // A position that is clipped away reads as a blank.
    uint8_t cell[2] = {' ', 0};
    out_read(row, col, 1, cell);
    return cell[0];
}

// The caller owns the buffer. It keeps no size, so restore_cells must be given the same rectangle.
uint8_t* save_cells(int top, int left, int rows, int cols) {
    auto* cells = static_cast<uint8_t*>(mem_alloc(uint16_t(rows * cols), 2));
    if (cells) read_cells(cells, top, left, rows, cols);
    return cells;
}

void read_cells(uint8_t* cells, int top, int left, int rows, int cols) {
    Drawing d;
    for (int r = 0; r < rows; ++r) out_read(top + r, left, cols, cells + 2 * r * cols);
}

void restore_cells(const uint8_t* cells, int top, int left, int rows, int cols) {
    if (!cells) return;
    Drawing d;
    for (int r = 0; r < rows; ++r) out_write(top + r, left, cols, cells + 2 * r * cols);
}

void draw_window(int top, int left, int height, int width, const uint8_t* frame, uint8_t frame_attr,
                 uint8_t bg) {
    Drawing d;
    const Context& c = ctx();
    // The shadow is at most 2 columns wide and shrinks at the right edge: a window ending at
    // column 78 has room for 1. Only attributes change, so the text beneath stays readable.
    int sw = std::min(2, 80 - (left + width));
    if (c.rows > 25) sw = std::min(sw, 1);
    if (sw > 0) {
        for (int r = top + 1; r <= top + height; ++r) out_attr(r, left + width, sw, c.shadow_attr);
    }
    // The bottom shadow starts two columns in and ends level with the side shadow.
    out_attr(top + height, left + 2, width + std::max(sw, 0) - 2, c.shadow_attr);
    out_fill(top, left, frame[kFrTopLeft], 1, frame_attr);
    out_fill(top, left + 1, frame[kFrHorizontal], width - 2, frame_attr);
    out_fill(top, left + width - 1, frame[kFrTopRight], 1, frame_attr);
    for (int r = top + 1; r < top + height - 1; ++r) {
        out_fill(r, left, frame[kFrVertical], 1, frame_attr);
        out_fill(r, left + width - 1, frame[kFrVertical], 1, frame_attr);
    }
    out_fill(top + height - 1, left, frame[kFrBottomLeft], 1, frame_attr);
    out_fill(top + height - 1, left + 1, frame[kFrHorizontal], width - 2, frame_attr);
    out_fill(top + height - 1, left + width - 1, frame[kFrBottomRight], 1, frame_attr);
    for (int r = top + 1; r < top + height - 1; ++r) out_fill(r, left + 1, ' ', width - 2, bg);
}

void draw_hot_text(int row, int col, const char* text, int width, uint8_t attr, uint8_t hot) {
    if (width <= 0) return;
    char buf[256];
    int n = 0, hot_at = -1;
    for (const char* p = text; p && *p && *p != '\n' && n < width && n < int(sizeof buf); ++p) {
        // A "~" takes no cell, and only the first one sets the hot position: "E~x~it" gives "Exit"
        // with cell 1 hot.
        if (*p == '~') {
            if (hot_at < 0) hot_at = n;
            continue;
        }
        buf[n++] = *p;
    }
    int w = std::min(width, int(sizeof buf));
    while (n < w) buf[n++] = ' ';
    Drawing d;
    out_text(row, col, buf, w, attr);
    // Takes the background from attr and the rest from hot: hot 0x4E on attr 0x1F gives 0x1E.
    if (hot_at >= 0 && hot_at < w) out_attr(row, col + hot_at, 1, uint8_t((hot & 0x8F) | (attr & 0x70)));
}

// Rounds up, so the thumb leaves the top with the first scrolled line, and it reaches the bottom
// only when the last line shows. With height 10 and t 30, n 1 gives 1 and n 5 gives 2; n 19 is
// held back at 6 and n 20 gives 7.
int thumb_index(int height, int n, int t) {
    if (height == 3) return 0;
    int track = height - 2;
    int span = t - height;
    int idx = span > 0 ? (n * track + span - 1) / span : 0;
    if (idx >= track) idx = height - 3;
    if (idx == height - 3 && n + height < t) --idx;
    return std::max(idx, 0);
}

void draw_scroll_bar(int top, int col, int height, int n, int t) {
    if (height <= 1) return;
    Drawing d;
    out_fill(top, col, 0x18, 1, 0x0F);
    for (int r = 0; r < height - 2; ++r) out_fill(top + 1 + r, col, 0xB2, 1, 0x0F);
    // The thumb overwrites a track cell, so it follows the track; height 2 has just the two end
    // cells.
    if (height > 2) out_fill(top + 1 + thumb_index(height, n, t), col, 0xB0, 1, 0x0F);
    out_fill(top + height - 1, col, 0x19, 1, 0x0F);
}

}  // namespace cui
