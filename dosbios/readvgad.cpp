/*
 * The active display's code comes back in BL, the alternate one's in BH.
 */
#include "dosbios/readvgad.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

uint16_t ReadVGAdisplayCC(uint8_t& active, uint8_t& alternate) {
    pcsim::Regs r;
    r.set_ax(0x1A00);
    pcsim::intr(0x10, r);
    active = r.bl();
    alternate = r.bh();
    return r.ax();
}

}  // namespace dosbios
