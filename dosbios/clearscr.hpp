#pragma once
// Clears the 80x25 text screen of page 0 to blanks in attribute 07h (INT 10h AH=06h).

#include <cstdint>

namespace dosbios {

void ClearScreen();

}  // namespace dosbios
