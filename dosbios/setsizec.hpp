#pragma once
// Sets the cursor shape (INT 10h AH=01h); bit 5 of the start line hides the cursor.

#include <cstdint>

namespace dosbios {

void SetSizeCursor(uint8_t start, uint8_t end);

}  // namespace dosbios
