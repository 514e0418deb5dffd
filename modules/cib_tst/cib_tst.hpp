#pragma once
// CIB_TST.EXE: the console-board module. Its message table and the pieces its tests reach.

#include <cstdint>
#include <string>

#include "console/clmsg.hpp"

inline constexpr int kCibMsgCount = 55;
extern const lng_msg cib_lng_msg[];

// The UPS battery line for a reading (message 35, or 37 for FFh, formed with volts and tenths).
std::string cib_battery_text(const char* const* msg, uint8_t reading);
