/*
 * Takes the active page from BH and returns AX with mode and columns.
 */
#include "dosbios/readvide.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

uint16_t ReadVideoMode(uint8_t& page) {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    page = r.bh();
    return r.ax();
}

}  // namespace dosbios
