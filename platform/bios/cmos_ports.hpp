#pragma once
// CMOS bytes as a program reaches them: index to port 70h, data at port 71h.

#include <cstdint>

namespace pcsim {
class Machine;
}

namespace pcsim {

inline constexpr int kCmosBytes = 128;

uint8_t cmos_port_read(Machine& m, uint8_t reg);
void cmos_port_write(Machine& m, uint8_t reg, uint8_t value);

}  // namespace pcsim
