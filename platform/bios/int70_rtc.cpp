// INT 70h, IRQ 8 of the real-time clock: the periodic interrupt counts the event wait down, the
// alarm calls INT 4Ah; end of interrupt to both controllers.

#include "platform/bios/board_init.hpp"
#include "platform/bios/event_wait.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void bios_int70(Machine& m, Regs&) {
    for (;;) {
        uint8_t flags = cmos_read(m, 0x0C);
        uint8_t enabled = cmos_read(m, 0x0B);
        uint8_t due = uint8_t(flags & enabled & 0x60);
        if (!due) break;
        if (due & 0x40) event_wait_period(m);
        if (due & 0x20) {
            Regs alarm;
            m.intr(0x4A, alarm);
        }
    }
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
}

}  // namespace pcsim
