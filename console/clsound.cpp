/*
 * Sounds the speaker by programming timer channel 2, then waits on the BIOS tick count.
 */
#include "console/clsound.hpp"

#include "platform/machine/program_io.hpp"

namespace {
uint16_t tick_count_low() {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x1A, r);
    return r.dx();
}
}  // namespace

void cl_sound(uint16_t frequency, uint16_t ticks) {
    pcsim::outb(0x43, 0xB6);
    // Above 20 Hz the quotient fits 16 bits: 21 gives 56666.
    uint16_t divisor = frequency > 20 ? uint16_t(1190000u / frequency) : 0;
    pcsim::outb(0x42, uint8_t(divisor));
    pcsim::outb(0x42, uint8_t(divisor >> 8));
    uint8_t kept = pcsim::inb(0x61);
    pcsim::outb(0x61, kept | 0x03);
    // The 16-bit difference stays right when the count's low word wraps.
    uint16_t start = tick_count_low();
    while (uint16_t(tick_count_low() - start) < ticks) pcsim::idle();
    pcsim::outb(0x61, kept);
}

void cl_beep() {
    cl_sound(1000, 5);
}
