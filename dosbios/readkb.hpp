#pragma once
// Waits for a key (INT 16h AH=00h).

#include <cstdint>

namespace dosbios {

// Returns the key word: scan code in the high byte, character code in the low byte.
uint16_t ReadKB(uint8_t& scan);

}  // namespace dosbios
