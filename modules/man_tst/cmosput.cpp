/*
 * Writes one CMOS register with interrupts off, then leaves the index at 0Dh with the caller's NMI
 * bit.
 */
#include "modules/man_tst/manlib.hpp"
#include "platform/machine/program_io.hpp"

void cl_cmos_put(uint8_t reg, uint8_t value) {
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    pcsim::outb(0x70, reg);
    pcsim::outb(0x71, value);
    pcsim::outb(0x70, uint8_t((reg & 0x80) | 0x0D));
    (void)pcsim::inb(0x71);
    pcsim::popf(flags);
}
