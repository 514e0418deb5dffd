#pragma once
// Reads the display combination codes (INT 10h AX=1A00h).

#include <cstdint>

namespace dosbios {

// Returns AX as the BIOS leaves it: the low byte is 1Ah when the function is supported.
uint16_t ReadVGAdisplayCC(uint8_t& active, uint8_t& alternate);

}  // namespace dosbios
