/*
 * Names 16-bit key words laid out as by the BIOS keyboard service, with the scan code in the high
 * byte and the character in the low byte. Keys without a character have a low byte of 0, so Tab
 * (0x0F09) and Shift+Tab (0x0F00) differ in that byte alone and whole words must be compared.
 */
#pragma once
// BIOS key words the library acts on.

#include <cstdint>

namespace cui {

inline constexpr uint16_t kKeyTab = 0x0F09;
inline constexpr uint16_t kKeyShiftTab = 0x0F00;
inline constexpr uint16_t kKeyEnter = 0x1C0D;
inline constexpr uint16_t kKeyEsc = 0x011B;
inline constexpr uint16_t kKeySpace = 0x3920;
inline constexpr uint16_t kKeyBackspace = 0x0E08;
inline constexpr uint16_t kKeyUp = 0x4800;
inline constexpr uint16_t kKeyDown = 0x5000;
inline constexpr uint16_t kKeyLeft = 0x4B00;
inline constexpr uint16_t kKeyRight = 0x4D00;
inline constexpr uint16_t kKeyHome = 0x4700;
inline constexpr uint16_t kKeyEnd = 0x4F00;
inline constexpr uint16_t kKeyPgUp = 0x4900;
inline constexpr uint16_t kKeyPgDn = 0x5100;
inline constexpr uint16_t kKeyCtrlHome = 0x7700;
inline constexpr uint16_t kKeyCtrlEnd = 0x7500;
inline constexpr uint16_t kKeyIns = 0x5200;
inline constexpr uint16_t kKeyDel = 0x5300;
inline constexpr uint16_t kKeyF1 = 0x3B00;
inline constexpr uint16_t kKeyF10 = 0x4400;
inline constexpr uint16_t kKeyAltF6 = 0x6D00;
inline constexpr uint16_t kKeyAlt = 0xFF00;  // the Alt key going down

}  // namespace cui
