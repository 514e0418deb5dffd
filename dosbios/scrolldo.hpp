#pragma once
// Scrolls a window of page 0 down (INT 10h AH=07h); 0 lines blanks the window.

#include <cstdint>

namespace dosbios {

void ScrollDown(uint8_t lines, uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);

}  // namespace dosbios
