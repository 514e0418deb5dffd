// INT 02h, the NMI handler: a parity error or an I/O channel check (port 61h bits 7 and 6) ends the
// program with a diagnostic; an NMI without either returns. INT 75h, IRQ 13 as the AT wires it:
// clears the coprocessor's error latch (port F0h), ends the interrupt at both controllers and
// hands on to INT 02h.

#include "platform/bios/handlers.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void bios_int02(Machine& m, Regs&) {
    uint8_t status = m.in8(0x61);
    if (status & 0x80) m.fatal("NMI: memory parity error (port 61h bit 7)");
    if (status & 0x40) m.fatal("NMI: I/O channel check (port 61h bit 6)");
}

void bios_int75(Machine& m, Regs& r) {
    m.out8(0xF0, 0x00);
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
    m.intr(0x02, r);
}

}  // namespace pcsim
