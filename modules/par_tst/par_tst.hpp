#pragma once
// PAR_TST.EXE: the parallel-port module. Its message table and the pieces its tests reach.

#include <cstdint>
#include <string>

#include "console/clmsg.hpp"

inline constexpr int kParMsgCount = 37;
extern const lng_msg par_lng_msg[];

// The names of the differing status bits: STATUS_PORT's (BUSY ACK PE SLCT ERROR), or PRINTER's
// (BUSY PAPER SLCT ERROR, and " (Printer not connected)" for a difference of exactly A0h).
std::string par_status_bits(const char* const* msg, uint8_t difference, bool printer);
