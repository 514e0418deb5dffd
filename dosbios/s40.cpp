/*
 * Copies the area byte by byte from machine memory into a snapshot that later changes leave alone.
 */
#include "dosbios/s40.hpp"

#include <cstring>

#include "platform/machine/program_io.hpp"

namespace dosbios {

s40 ReadS40() {
    uint8_t raw[sizeof(s40)];
    for (uint16_t i = 0; i < sizeof raw; ++i) raw[i] = pcsim::peekb(kS40Base + i);
    s40 area;
    std::memcpy(&area, raw, sizeof area);
    return area;
}

}  // namespace dosbios
