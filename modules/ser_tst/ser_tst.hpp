#pragma once
// SER_TST.EXE: the serial-port module. Its message table and the pieces its tests reach.

#include <cstdint>
#include <string>

#include "console/clmsg.hpp"

inline constexpr int kSerMsgCount = 42;
extern const lng_msg ser_lng_msg[];

// The INT 14h initialisation byte of the printer subtest from its parameters' item indexes.
uint8_t ser_printer_init_byte(int baud, int parity, int stop_bits, int word_length);
