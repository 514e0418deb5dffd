#pragma once
// Moves a page's cursor (INT 10h AH=02h).

#include <cstdint>

namespace dosbios {

void SetPositionCursor(uint8_t column, uint8_t row, uint8_t page);

}  // namespace dosbios
