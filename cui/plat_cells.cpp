// Cell routines: character-and-attribute cells written directly at a far cell address, or through
// the video BIOS at a row and column of page 0 (each BIOS routine puts the cursor back).

#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

// Handles runs of text cells in two ways: straight in memory at a far address, or through INT 10h
// at a row and column. In memory, cell i has its character at offset 2 * i and its attribute in
// the byte after it. The BIOS calls work at the cursor, so those routines save its position, set
// it to the cells they need and put it back last.
void cui_cells_text_direct(const char* text, pcsim::FarPtr at, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) {
        pcsim::pokeb(at + uint16_t(2 * i), uint8_t(text[i]));
        pcsim::pokeb(at + uint16_t(2 * i + 1), attr);
    }
}

void cui_cells_fill_direct(uint8_t ch, pcsim::FarPtr at, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) {
        pcsim::pokeb(at + uint16_t(2 * i), ch);
        pcsim::pokeb(at + uint16_t(2 * i + 1), attr);
    }
}

void cui_cells_attr_direct(uint8_t attr, pcsim::FarPtr at, int count) {
    // Touches just the odd offsets, so the characters under the new attribute stay as they are.
    for (int i = 0; i < count; ++i) pcsim::pokeb(at + uint16_t(2 * i + 1), attr);
}

// The count is in cells, so the buffer needs room for 2 * count bytes, character first.
void cui_cells_read_direct(pcsim::FarPtr at, int count, uint8_t* cells) {
    for (int i = 0; i < 2 * count; ++i) cells[i] = pcsim::peekb(at + uint16_t(i));
}

void cui_cells_write_direct(pcsim::FarPtr at, int count, const uint8_t* cells) {
    for (int i = 0; i < 2 * count; ++i) pcsim::pokeb(at + uint16_t(i), cells[i]);
}

namespace {

uint16_t cursor_get() {
    pcsim::Regs r;
    r.set_ah(0x03);
    r.set_bh(0);
    pcsim::intr(0x10, r);
    // DX holds the row in its high byte and the column in its low byte: row 5, column 7 is 0507h.
    return r.dx();
}

void cursor_set(int row, int col) {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_bh(0);
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(col));
    pcsim::intr(0x10, r);
}

void cursor_set(uint16_t pos) {
    cursor_set(pos >> 8, pos & 0xFF);
}

// AH=09h leaves the cursor where it is, so a caller that writes several different cells has to
// move it before each one.
void write_char(uint8_t ch, uint8_t attr, uint16_t count) {
    pcsim::Regs r;
    r.set_ah(0x09);
    r.set_al(ch);
    r.set_bh(0);
    r.set_bl(attr);
    r.set_cx(count);
    pcsim::intr(0x10, r);
}

uint16_t read_cell() {
    pcsim::Regs r;
    r.set_ah(0x08);
    r.set_bh(0);
    pcsim::intr(0x10, r);
    return r.ax();
}

}  // namespace

void cui_cells_text_bios(const char* text, int row, int col, int count, uint8_t attr) {
    uint16_t pos = cursor_get();
    for (int i = 0; i < count; ++i) {
        cursor_set(row, col + i);
        write_char(uint8_t(text[i]), attr, 1);
    }
    cursor_set(pos);
}

void cui_cells_fill_bios(uint8_t ch, int row, int col, int count, uint8_t attr) {
    uint16_t pos = cursor_get();
    cursor_set(row, col);
    // One call fills the run, as CX repeats the character from the cursor on.
    write_char(ch, attr, uint16_t(count));
    cursor_set(pos);
}

void cui_cells_attr_bios(uint8_t attr, int row, int col, int count) {
    if (count <= 0) return;
    uint16_t pos = cursor_get();
    for (int i = 0; i < count; ++i) {
        cursor_set(row, col + i);
        // The cast keeps the character in the low byte and drops the old attribute. Reading does
        // not move the cursor, so the write lands on the same cell.
        write_char(uint8_t(read_cell()), attr, 1);
    }
    cursor_set(pos);
}

void cui_cells_read_bios(int row, int col, int count, uint8_t* cells) {
    uint16_t pos = cursor_get();
    for (int i = 0; i < count; ++i) {
        cursor_set(row, col + i);
        uint16_t c = read_cell();
        cells[2 * i] = uint8_t(c);
        cells[2 * i + 1] = uint8_t(c >> 8);
    }
    cursor_set(pos);
}

void cui_cells_write_bios(int row, int col, int count, const uint8_t* cells) {
    uint16_t pos = cursor_get();
    for (int i = 0; i < count; ++i) {
        cursor_set(row, col + i);
        write_char(cells[2 * i], cells[2 * i + 1], 1);
    }
    cursor_set(pos);
}

// Cells go left to right, each read just before it is written. On one row, a destination that
// overlaps to the right of the source would read cells already overwritten.
void cui_cells_copy_bios(int src_row, int src_col, int dst_row, int dst_col, int count) {
    uint16_t pos = cursor_get();
    for (int i = 0; i < count; ++i) {
        cursor_set(src_row, src_col + i);
        uint16_t c = read_cell();
        cursor_set(dst_row, dst_col + i);
        write_char(uint8_t(c), uint8_t(c >> 8), 1);
    }
    cursor_set(pos);
}

}  // namespace cui
