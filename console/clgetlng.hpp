#pragma once
// The machine's language number: CMOS 22h on EISA machines (as read, unchecked), CMOS 34h low nibble
// on machine type 2 with three slots, else extended CMOS 1FFCh; 0 to 4 on machines without EISA.

#include <cstdint>

int cl_get_lng();

// The identification cl_get_lng uses: system_ID, or in the utilities' build system_ID_early.
void cl_lng_system_id(uint8_t* type, uint8_t* slots);
