// Unexpected hardware interrupts: the line is masked so that it cannot block the lower priorities,
// the controller gets its end of interrupt, and 0040:006B records which line it was (FFh: none in
// service, a software INT of the vector).

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
uint8_t in_service(Machine& m, uint16_t port) {
    m.out8(port, 0x0B);  // OCW3: read the ISR
    uint8_t isr = m.in8(port);
    m.out8(port, 0x0A);  // back to the IRR
    return isr;
}
}  // namespace

void bios_irq_master(Machine& m, Regs&) {
    uint8_t isr = in_service(m, 0x20);
    if (!isr) {
        bda(m).last_interrupt = 0xFF;
        return;
    }
    bda(m).last_interrupt = isr;
    isr &= uint8_t(~0x04);  // the cascade line stays open
    if (isr) m.out8(0x21, uint8_t(m.in8(0x21) | isr));
    m.out8(0x20, 0x20);
}

void bios_irq_slave(Machine& m, Regs&) {
    uint8_t isr = in_service(m, 0xA0);
    if (!isr) {
        bda(m).last_interrupt = 0xFF;
        return;
    }
    bda(m).last_interrupt = isr;
    m.out8(0xA1, uint8_t(m.in8(0xA1) | isr));
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
}

}  // namespace pcsim
