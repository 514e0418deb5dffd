#pragma once
// The system-board module's shared routines, also linked by other test modules: the break guard,
// the message-table loader, the test build's CMOS write, the extended-memory block move and the
// processor-timed delay.

#include <cstdint>

#include "console/clmsg.hpp"

// Ctrl-Break is ignored between break_disable and break_enable, and handled as before after.
void break_disable();
void break_enable();

// Chooses the module's message array from its language table by OPT_LANG, keeps it and returns it.
const char* const* module_msgs_load_86(const lng_msg* table);
// The array chosen last (null before the first load).
const char* const* module_msgs();

// Writes one CMOS register: `reg` goes to port 70h as given (bit 7 is the caller's NMI mask), 0Dh
// is selected afterwards with the same bit 7; the caller's interrupt flag is kept.
void cl_cmos_put(uint8_t reg, uint8_t value);

// Moves `words` words between two 32-bit physical addresses through the BIOS (INT 15h AH=87h);
// returns the AX the BIOS hands back.
uint16_t ext_block_move(uint16_t src_low, uint16_t src_high, uint16_t dst_low, uint16_t dst_high,
                        uint16_t words);
inline uint16_t ext_block_move(uint32_t src, uint32_t dst, uint16_t words) {
    return ext_block_move(uint16_t(src), uint16_t(src >> 16), uint16_t(dst), uint16_t(dst >> 16), words);
}

// A busy wait of count x 65535 decrement steps: about 5.2 ms a unit on a 25 MHz processor.
void loop_delay(uint16_t count);
