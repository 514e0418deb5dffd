/*
 * Reads and sets the text cursor through BIOS interrupt 10h; both readers take their values from
 * one shared query.
 */
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

namespace {
// Function 03h wants a page number in BH, so function 0Fh is called first to learn the active
// page.
pcsim::Regs cursor_state() {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    uint8_t page = r.bh();
    r = {};
    r.set_ah(0x03);
    r.set_bh(page);
    pcsim::intr(0x10, r);
    return r;
}

void cursor_shape(uint16_t shape) {
    pcsim::Regs r;
    r.set_ah(0x01);
    r.set_cx(shape);
    pcsim::intr(0x10, r);
}
}  // namespace

void cl_cur_pos_get(uint8_t* row, uint8_t* column) {
    pcsim::Regs r = cursor_state();
    *row = r.dh();
    *column = r.dl();
}

void cl_cur_shape_get(uint8_t* start_line, uint8_t* end_line) {
    pcsim::Regs r = cursor_state();
    *start_line = r.ch();
    *end_line = r.cl();
}

void cl_cur_shape_put(uint8_t start_line, uint8_t end_line) {
    cursor_shape(uint16_t((start_line << 8) | end_line));
}

void cl_curs_on() {
    cursor_shape(0x0607);
}
