#pragma once
// Standard CMOS bytes through ports 70h and 71h, with NMI and the processor's interrupts held off
// while the register is selected and transferred.

#include <cstdint>

namespace forms {

uint8_t read_cmos(uint8_t reg);
void write_cmos(uint8_t value, uint8_t reg);

}  // namespace forms
