// The keyboard BIOS and the cursor.

#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

// Wraps the INT 16h keyboard calls and the INT 10h cursor calls. Position calls ask for the active
// page each time, so they follow a page change. Parking saves the cursor in the context and
// unparking takes its row and column from there, so a park has to come first.
uint8_t cui_key_peek() {
    pcsim::Regs r;
    r.set_ah(0x01);
    pcsim::intr(0x16, r);
    // The zero flag is set when no key waits. A waiting key stays in the buffer for cui_key_read.
    return r.zf() ? 0 : 255;
}

uint16_t cui_key_read() {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x16, r);
    return r.ax();
}

uint8_t cui_shift_state() {
    pcsim::Regs r;
    r.set_ah(0x02);
    pcsim::intr(0x16, r);
    return r.al();
}

namespace {

uint8_t active_page() {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    return r.bh();
}

void cursor_shape(uint8_t start, uint8_t end) {
    pcsim::Regs r;
    r.set_ah(0x01);
    r.set_ch(start);
    r.set_cl(end);
    pcsim::intr(0x10, r);
}

}  // namespace

void cui_cursor_save(CursorRecord* rec) {
    pcsim::Regs r;
    r.set_ah(0x03);
    r.set_bh(active_page());
    pcsim::intr(0x10, r);
    rec->row = r.dh();
    rec->col = r.dl();
    rec->start = r.ch();
    rec->end = r.cl();
}

void cui_cursor_restore(const CursorRecord* rec) {
    cui_cursor_goto(rec->row, rec->col);
    cursor_shape(uint8_t(rec->start), uint8_t(rec->end));
}

void cui_cursor_goto(int row, int col) {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_bh(active_page());
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(col));
    pcsim::intr(0x10, r);
}

uint16_t cui_cursor_where() {
    pcsim::Regs r;
    r.set_ah(0x03);
    r.set_bh(active_page());
    pcsim::intr(0x10, r);
    return r.dx();
}

void cui_cursor_park() {
    cui_cursor_save(&ctx().park);
    // Rows count from 0, so row number rows is one below the last: with 25 rows, row 25 is out of
    // sight.
    cui_cursor_goto(ctx().rows, 0);
}

void cui_cursor_unpark() {
    cui_cursor_goto(ctx().park.row, ctx().park.col);
}

void cui_cursor_tall() {
    cursor_shape(3, 7);
}

void cui_cursor_low() {
    cursor_shape(6, 7);
}

}  // namespace cui
