/*
 * Reads and sets vectors through INT 21h: the number travels in AL, the address in ES:BX when read
 * and DS:DX when set.
 */
#include "modules/man_tst/dosvec.hpp"

#include "platform/machine/current.hpp"

pcsim::FarPtr dos_vector_get(uint8_t vector) {
    pcsim::Regs r;
    r.set_ax(uint16_t(0x3500 | vector));
    pcsim::intr(0x21, r);
    return {r.es, r.bx()};
}

void dos_vector_set(uint8_t vector, pcsim::FarPtr target) {
    pcsim::Regs r;
    r.set_ax(uint16_t(0x2500 | vector));
    r.ds = target.seg;
    r.set_dx(target.off);
    pcsim::intr(0x21, r);
}
