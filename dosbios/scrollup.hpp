#pragma once
// Scrolls a window of page 0 up (INT 10h AH=06h); 0 lines blanks the window.

#include <cstdint>

namespace dosbios {

void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);

}  // namespace dosbios
