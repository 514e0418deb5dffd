#include "console/clcmos.hpp"

#include "platform/machine/program_io.hpp"

namespace {
// Index, data, then register D selected again with the caller's NMI bit.
uint8_t cmos_transfer(uint8_t reg, bool enable_after_data) {
    pcsim::cli();
    pcsim::outb(0x70, reg);
    uint8_t value = pcsim::inb(0x71);
    if (enable_after_data) pcsim::sti();
    pcsim::outb(0x70, uint8_t((reg & 0x80) | kCmosStatusD));
    pcsim::inb(0x71);
    return value;
}
}  // namespace

uint8_t cl_cmos_read(uint8_t reg) {
    return cmos_transfer(reg, true);
}

uint8_t cl_cmos_get(uint8_t reg) {
    uint32_t flags = pcsim::pushf();
    uint8_t value = cmos_transfer(reg, false);
    pcsim::popf(flags);
    return value;
}
