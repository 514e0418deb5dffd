/*
 * Clears the screen with BIOS function 06h, where a line count of 0 blanks the window.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"

void cl_scr_fill(uint8_t attribute) {
    pcsim::Regs r;
    r.set_ax(0x0600);
    r.set_bh(attribute);
    r.set_cx(0x0000);
    // Corners count from 0, so 25 rows give 24.
    r.set_dh(uint8_t(cl_vrows_get() - 1));
    r.set_dl(uint8_t(cl_vcolumns_get() - 1));
    pcsim::intr(0x10, r);
}
