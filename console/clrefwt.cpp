#include "console/clmachid.hpp"
#include "platform/machine/current.hpp"

void cl_refresh_wait(uint16_t count) {
    uint8_t kept = pcsim::inb(0x61) & 0x10;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t now;
        while ((now = pcsim::inb(0x61) & 0x10) == kept) pcsim::idle();
        kept = now;
    }
}
