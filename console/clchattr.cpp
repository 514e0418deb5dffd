/*
 * Writes and reads one screen cell through BIOS interrupt 10h, which works at the cursor, so both
 * functions move the cursor to the cell first and leave it there.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"

namespace {
// Function 0Fh returns the active page in BH.
uint8_t active_page() {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    return r.bh();
}
}  // namespace

void cl_char_attr_put(uint8_t character, uint8_t attribute, int row, int column) {
    cl_cur_pos_put(row, column);
    pcsim::Regs r;
    r.set_ah(0x09);
    r.set_al(character);
    r.set_bl(attribute);
    r.set_bh(active_page());
    // The count is 1 because function 09h repeats the character CX times.
    r.set_cx(1);
    pcsim::intr(0x10, r);
}

void cl_char_attr_get(int row, int column, uint8_t* character, uint8_t* attribute) {
    uint8_t page = active_page();
    cl_cur_pos_put(row, column);
    pcsim::Regs r;
    r.set_ah(0x08);
    r.set_bh(page);
    pcsim::intr(0x10, r);
    *character = r.al();
    *attribute = r.ah();
}
