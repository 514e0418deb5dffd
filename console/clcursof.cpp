/*
 * Hides the text cursor: CH = 20h sets the bit of function 01h that turns it off.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"

void cl_curs_off() {
    pcsim::Regs r;
    r.set_ah(0x01);
    r.set_cx(0x2000);
    pcsim::intr(0x10, r);
}
