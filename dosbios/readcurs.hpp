#pragma once
// Reads a page's cursor (INT 10h AH=03h).

#include <cstdint>

namespace dosbios {

// Returns the cursor shape: start line in the high byte, end line in the low byte.
uint16_t ReadCursorPosition(uint8_t& column, uint8_t& row, uint8_t page);

}  // namespace dosbios
