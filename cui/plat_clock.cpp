// The DOS clock, tick waits and the speaker. Every wait passes through the machine's idle point, so
// in virtual time it ends at once.

#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

DosTime cui_dos_time() {
    pcsim::Regs r;
    r.set_ah(0x2C);
    pcsim::intr(0x21, r);
    return {r.ch(), r.cl(), r.dh(), r.dl()};
}

void cui_tick_wait() {
    cui_ticks_wait(1);
}

void cui_ticks_wait(int count) {
    uint8_t last = cui_dos_time().hundredths;
    while (count > 0) {
        pcsim::idle();
        uint8_t now = cui_dos_time().hundredths;
        if (now != last) {
            last = now;
            --count;
        }
    }
}

void cui_error_beep() {
    cui_beep(50, 2);
}

}  // namespace cui

void cui_beep(uint16_t frequency, uint16_t ticks) {
    uint32_t divisor = frequency ? 1193182u / frequency : 0;
    pcsim::outb(0x42, uint8_t(divisor));
    pcsim::outb(0x42, uint8_t(divisor >> 8));
    cui::cui_tick_wait();
    pcsim::outb(0x61, uint8_t(pcsim::inb(0x61) | 0x03));
    cui::cui_ticks_wait(ticks);
    pcsim::outb(0x61, uint8_t(pcsim::inb(0x61) & ~0x03));
}
