/*
 * Selects the CMOS register before writing its byte, all between open and close.
 */
#include "forms/cmos.hpp"
#include "forms/cmos_port.hpp"

namespace forms {

void write_cmos(uint8_t value, uint8_t reg) {
    const uint32_t flags = cmos_port::open();
    cmos_port::out(cmos_port::kIndex, reg);
    cmos_port::out(cmos_port::kData, value);
    cmos_port::close(flags);
}

}  // namespace forms
