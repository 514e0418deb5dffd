#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"

// The poll is a port read, which moves machine time and delivers interrupts by itself; an idle
// point here would jump to the next timer event at every poll and stretch each 15-microsecond
// toggle to a timer tick.
void cl_refresh_wait(uint16_t count) {
    uint8_t kept = pcsim::inb(0x61) & 0x10;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t now;
        while ((now = pcsim::inb(0x61) & 0x10) == kept) {
        }
        kept = now;
    }
}
