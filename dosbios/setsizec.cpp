/*
 * CH takes the start line and CL the end line, passed on unchecked.
 */
#include "dosbios/setsizec.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

void SetSizeCursor(uint8_t start, uint8_t end) {
    pcsim::Regs r;
    r.set_ah(0x01);
    r.set_ch(start);
    r.set_cl(end);
    pcsim::intr(0x10, r);
}

}  // namespace dosbios
