// INT 70h, IRQ 8 of the real-time clock: the periodic interrupt counts the event wait down, the
// alarm calls INT 4Ah; end of interrupt to both controllers.

#include "platform/bios/board_init.hpp"
#include "platform/bios/event_wait.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void bios_int70(Machine& m, Regs&) {
    for (;;) {
        uint8_t flags = cmos_read(m, rtc::kRegC);
        uint8_t enabled = cmos_read(m, rtc::kRegB);
        // The flags PF and AF stand where their enables PIE and AIE do.
        uint8_t due = uint8_t(flags & enabled & (rtc::kPf | rtc::kAf));
        if (!due) break;
        if (due & rtc::kPf) event_wait_period(m);
        if (due & rtc::kAf) {
            Regs alarm;
            m.intr(0x4A, alarm);
        }
    }
    m.out8(pic::kSlaveCommandPort, pic::kEoi);
    m.out8(pic::kMasterCommandPort, pic::kEoi);
}

}  // namespace pcsim
