/*
 * The cast keeps character codes above 7Fh intact in AL; CX carries the repeat count.
 */
#include "dosbios/writecha.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

void WriteChar(char character, uint8_t page, uint16_t count) {
    pcsim::Regs r;
    r.set_ah(0x0A);
    r.set_al(static_cast<uint8_t>(character));
    r.set_bh(page);
    r.set_cx(count);
    pcsim::intr(0x10, r);
}

}  // namespace dosbios
