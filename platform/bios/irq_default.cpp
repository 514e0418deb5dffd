// Unexpected hardware interrupts: the line is masked so that it cannot block the lower priorities,
// the controller gets its end of interrupt, and 0040:006B records which line it was (FFh: none in
// service, a software INT of the vector).

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/devices/pic.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
uint8_t in_service(Machine& m, uint16_t port) {
    m.out8(port, pic::kReadIsr);
    uint8_t isr = m.in8(port);
    m.out8(port, pic::kReadIrr);
    return isr;
}
}  // namespace

void bios_irq_master(Machine& m, Regs&) {
    uint8_t isr = in_service(m, pic::kMasterCommandPort);
    if (!isr) {
        bda(m).last_interrupt = 0xFF;
        return;
    }
    bda(m).last_interrupt = isr;
    isr &= uint8_t(~(1u << pic::kCascadeIrq));  // the cascade line stays open
    if (isr) m.out8(pic::kMasterDataPort, uint8_t(m.in8(pic::kMasterDataPort) | isr));
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

void bios_irq_slave(Machine& m, Regs&) {
    uint8_t isr = in_service(m, pic::kSlaveCommandPort);
    if (!isr) {
        bda(m).last_interrupt = 0xFF;
        return;
    }
    bda(m).last_interrupt = isr;
    m.out8(pic::kSlaveDataPort, uint8_t(m.in8(pic::kSlaveDataPort) | isr));
    m.out8(pic::kSlaveCommandPort, pic::kEoi);
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

// IRQ 12 without a driver: the aux device's byte is read and dropped (left waiting it would block
// the keyboard's bytes behind it), and both controllers get their end of interrupt.
void bios_int74(Machine& m, Regs&) {
    (void)m.in8(0x60);
    m.out8(pic::kSlaveCommandPort, pic::kEoi);
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

// The bus's IRQ 2 arrives at the slave's line 1: the slave gets its end of interrupt and the
// request goes on as INT 0Ah, whose handler answers the master.
void bios_int71_redirect(Machine& m, Regs& r) {
    m.out8(pic::kSlaveCommandPort, pic::kEoi);
    m.intr(0x0A, r);
}

}  // namespace pcsim
