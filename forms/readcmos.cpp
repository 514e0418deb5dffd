/*
 * Reads one CMOS byte through the index and data ports.
 */
#include "forms/cmos.hpp"
#include "forms/cmos_port.hpp"

namespace forms {

uint8_t read_cmos(uint8_t reg) {
    const uint32_t flags = cmos_port::open();
    // Must come first: it selects the register the data port returns.
    cmos_port::out(cmos_port::kIndex, reg);
    const uint8_t value = cmos_port::in(cmos_port::kData);
    cmos_port::close(flags);
    return value;
}

}  // namespace forms
