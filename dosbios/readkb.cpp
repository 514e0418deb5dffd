/*
 * Blocks until a key arrives; the scan code is also handed out separately.
 */
#include "dosbios/readkb.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

uint16_t ReadKB(uint8_t& scan) {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x16, r);
    scan = r.ah();
    return r.ax();
}

}  // namespace dosbios
