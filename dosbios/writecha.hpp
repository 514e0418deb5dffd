#pragma once
// Writes a character at the cursor, count times, keeping the cells' attributes (INT 10h AH=0Ah).

#include <cstdint>

namespace dosbios {

void WriteChar(char character, uint8_t page, uint16_t count);

}  // namespace dosbios
