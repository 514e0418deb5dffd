#pragma once
// The machine's language number: CMOS 22h on EISA machines (as read, unchecked), CMOS 34h low nibble
// on machine type 2 with three slots, else extended CMOS 1FFCh; 0 to 4 on machines without EISA.

int cl_get_lng();
