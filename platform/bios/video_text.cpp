// INT 10h's text operations: scrolling a window, writing cells, the teletype.

#include <algorithm>
#include <span>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/speaker.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void scroll_window(Machine& m, bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    BiosDataArea& b = bda(m);
    if (!is_text_mode(b.video_mode)) return;
    const int rows = text_rows(m), cols = text_cols(m);
    bottom = std::min(bottom, rows - 1);
    right = std::min(right, cols - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    const int page = b.active_page;
    const int width = right - left + 1;
    Memory& mem = m.mem();
    // A row's cells lie side by side, so each row moves as one block.
    std::vector<uint8_t> cells(size_t(width) * 2);
    auto copy_row = [&](int from, int to) {
        mem.read_block(cell_address(m, page, from, left), cells);
        mem.write_block(cell_address(m, page, to, left), cells);
    };
    auto blank_row = [&](int row) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = attr;
        }
        mem.write_block(cell_address(m, page, row, left), cells);
    };
    if (up) {
        for (int r = top; r + lines <= bottom; ++r) copy_row(r + lines, r);
        for (int r = bottom - lines + 1; r <= bottom; ++r) blank_row(r);
    } else {
        for (int r = bottom; r - lines >= top; --r) copy_row(r - lines, r);
        for (int r = top; r < top + lines; ++r) blank_row(r);
    }
}

void write_cells(Machine& m, int page, uint8_t ch, uint8_t attr, int count, bool with_attr) {
    write_cells(m, bda(m), page, ch, attr, count, with_attr);
}

void write_cells(Machine& m, const BiosDataArea& b, int page, uint8_t ch, uint8_t attr, int count,
                 bool with_attr) {
    if (!is_text_mode(b.video_mode) || count <= 0) return;
    page &= 7;
    uint16_t pos = b.cursor_pos[page];
    uint32_t addr = cell_address(b, page, pos >> 8, pos & 0xFF);
    // The adapter's own size matters only for a run past the smallest text memory (the MDA's 4 KB).
    constexpr uint32_t kSmallestTextMemory = 0x1000;
    const uint32_t base = text_memory(b.video_mode);
    const uint32_t end = uint64_t(addr) + uint64_t(count) * 2 <= base + kSmallestTextMemory
                             ? base + kSmallestTextMemory
                             : base + text_memory_size(m, b.video_mode);
    if (addr >= end) return;
    // The cells up to the end of text memory, written in place where they are plain RAM.
    const uint32_t cells = std::min<uint32_t>(uint32_t(count), (end - addr + 1) / 2);
    if (std::span<uint8_t> ram = m.mem().plain_ram_span(addr, cells * 2); !ram.empty()) {
        for (uint32_t i = 0; i < cells; ++i) {
            ram[2 * i] = ch;
            if (with_attr) ram[2 * i + 1] = attr;
        }
        return;
    }
    for (uint32_t i = 0; i < cells; ++i, addr += 2) {
        m.mem().write8(addr, ch);
        if (with_attr) m.mem().write8(addr + 1, attr);
    }
}

void beep(Machine& m) {
    bios_beep(m);
}

void teletype(Machine& m, uint8_t ch) {
    BiosDataArea& b = bda(m);
    if (!is_text_mode(b.video_mode)) return;
    const int page = b.active_page;
    const int rows = text_rows(m), cols = text_cols(m);
    int row = b.cursor_pos[page] >> 8, col = b.cursor_pos[page] & 0xFF;
    switch (ch) {
        case 0x07:
            beep(m);
            return;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A:
            ++row;
            break;
        case 0x0D:
            col = 0;
            break;
        default:
            m.mem().write8(cell_address(m, page, row, col), ch);
            if (++col >= cols) {
                col = 0;
                ++row;
            }
            break;
    }
    // Only a move off the last row scrolls; a cursor already below the screen just moves on.
    if (row == rows) {
        row = rows - 1;
        // The new line takes the attribute of the cell the cursor moves to.
        uint8_t attr = m.mem().read8(cell_address(m, page, row, col) + 1);
        scroll_window(m, true, 1, attr, 0, 0, rows - 1, cols - 1);
    }
    set_cursor_position(m, page, row, col);
}

}  // namespace pcsim
