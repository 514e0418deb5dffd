#pragma once
// Machine identification: EISA mark, the maker's name in the BIOS, the system-board identifier.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

// 1 when F000:FFD9 holds "EISA".
int eisa_chk();
// 1 when count bytes of text and of far memory are equal.
int cl_near_far_equal(const char* text, pcsim::FarPtr far, int count);
// 1 when the maker's name stands at F000:C050.
int cl_kst_mach();
// The system-board identifier: port 101h high, port 100h low.
uint16_t READ_ID();
// Waits for count changes of port 61h bit 4 (about 15 microseconds each).
void cl_refresh_wait(uint16_t count);
// READ_ID with up to 16 retries while it reads 0; FFFFh when it stays 0.
uint16_t read_adp_ID();
// The identifier read in the board's set-up mode, with interrupts off meanwhile.
uint16_t system_board_id();
// Machine type and slot count for an identifier; leaves them unchanged for some identifiers.
void system_type_of(uint16_t id, uint8_t* type, uint8_t* slots);
// Machine type and slot count of the system board.
void system_ID(uint8_t* type, uint8_t* slots);
