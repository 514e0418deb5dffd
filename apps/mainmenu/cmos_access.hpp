#pragma once
// CMOS access with the non-maskable interrupt masked and interrupts off during each transfer. Every
// call selects register 0Dh with the NMI mask bit and reads it, transfers with interrupts disabled,
// then selects 0Dh without the mask bit, reads it and restores the caller's interrupt flag; a short
// I/O delay follows each port access. Register arguments go to port 70h exactly as given (bit 7
// set masks NMI during the access); only their low bytes are used.
//
// Shared by the set-up shell and the system-board configuration overlay.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

namespace mainmenu {

uint8_t cmos_read(uint16_t reg);
void cmos_write(uint16_t value, uint16_t reg);
// The value's high byte into `reg`, its low byte into `reg` + 1 (computed in 8 bits).
void cmos_write_word(uint16_t value, uint16_t reg);
// Writes `count` (low byte, 1-128) register and value pairs at `pairs`, register first, in list
// order within one masked stretch. A count of 0 or above 128 writes nothing.
void cmos_write_list(pcsim::FarPtr pairs, uint16_t count);
// The 16-bit sum of registers 10h-2Dh, stored into 2Eh (high) and 2Fh (low).
void cmos_update_checksum();
// Clears register 22h (the language number on EISA machines), then rewrites the checksum.
void cmos_clear_and_checksum();

}  // namespace mainmenu
