/*
 * Scrolls rows 0-24, columns 0-79 by zero lines, which blanks the whole window.
 */
#include "dosbios/clearscr.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

void ClearScreen() {
    pcsim::Regs r;
    r.set_ax(0x0600);
    r.set_bh(0x07);
    r.set_cx(0x0000);
    r.set_dx(0x184F);
    pcsim::intr(0x10, r);
}

}  // namespace dosbios
