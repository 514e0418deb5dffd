// INT 08h, IRQ 0 of the 8254's channel 0 (18.2 Hz): the tick count with its midnight rollover, the
// diskette motor's turn-off count, the user tick INT 1Ch, end of interrupt.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/devices/pic.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void bios_int08(Machine& m, Regs&) {
    BiosDataArea& b = bda(m);
    if (++b.ticks >= kTicksPerDay) {
        b.ticks = 0;
        b.midnight = 1;
    }
    if (b.motor_count != 0 && --b.motor_count == 0) {
        b.motor_status &= 0xF0;
        m.out8(0x3F2, 0x0C);  // motors off, controller enabled, DMA and interrupt on
    }
    Regs user;
    m.intr(0x1C, user);
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

}  // namespace pcsim
