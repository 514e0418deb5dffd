#pragma once
// Reads the video state (INT 10h AH=0Fh).

#include <cstdint>

namespace dosbios {

// Returns the mode in the low byte and the screen columns in the high byte.
uint16_t ReadVideoMode(uint8_t& page);

}  // namespace dosbios
