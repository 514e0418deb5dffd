/*
 * CH and CL take the top left corner, DH and DL the bottom right, both inclusive; BH colours the
 * blanked rows.
 */
#include "dosbios/scrolldo.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    pcsim::Regs r;
    r.set_ah(0x07);
    r.set_al(lines);
    r.set_bh(attribute);
    r.set_ch(top);
    r.set_cl(left);
    r.set_dh(bottom);
    r.set_dl(right);
    pcsim::intr(0x10, r);
}

}  // namespace dosbios
