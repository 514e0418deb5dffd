#pragma once
// Writes a character and attribute at the cursor, count times, without moving it (INT 10h AH=09h).

#include <cstdint>

namespace dosbios {

void WriteAttrChar(char character, uint8_t attribute, uint8_t page, uint16_t count);

}  // namespace dosbios
