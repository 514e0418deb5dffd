/*
 * Reads and sets interrupt vectors through DOS, the vector number in AL: reading vector 21h takes
 * AX=3521h.
 */
#include "platform/doscall/vectors.hpp"

#include "platform/doscall/call.hpp"

namespace pcsim::doscall {

FarPtr get_vector(uint8_t n) {
    Regs r = dos_ax(uint16_t(0x3500 | n));
    return {r.es, r.bx()};
}

void set_vector(uint8_t n, FarPtr handler) {
    Regs r;
    r.set_ax(uint16_t(0x2500 | n));
    r.ds = handler.seg;
    r.set_dx(handler.off);
    dos(r);
}

}  // namespace pcsim::doscall
