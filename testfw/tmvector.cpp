/*
 * Reads and sets entries of the real-mode interrupt vector table at segment 0, with interrupts
 * held off during each access.
 */
#include "platform/machine/program_io.hpp"
#include "testfw/tmhandlers.hpp"

void tm_vector_put(uint8_t vector, pcsim::FarPtr address) {
    // Keeps an interrupt from using a half-written entry. Vector 24h has its offset at 90h and its
    // segment at 92h. Restoring the flags leaves interrupts off if the caller had them off.
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    pcsim::pokew({0, uint16_t(vector * 4)}, address.off);
    pcsim::pokew({0, uint16_t(vector * 4 + 2)}, address.seg);
    pcsim::popf(flags);
}

pcsim::FarPtr tm_vector_get(uint8_t vector) {
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    pcsim::FarPtr p{pcsim::peekw({0, uint16_t(vector * 4 + 2)}), pcsim::peekw({0, uint16_t(vector * 4)})};
    pcsim::popf(flags);
    return p;
}
