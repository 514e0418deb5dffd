/*
 * Moves the cursor on the active page, which has to be asked for first because function 02h takes
 * a page number in BH.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"

void cl_cur_pos_put(int row, int column) {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    uint8_t page = r.bh();
    r = {};
    r.set_ah(0x02);
    r.set_bh(page);
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(column));
    pcsim::intr(0x10, r);
}
