#pragma once
// EISA manufacturer codes that the programs recognise boards by: the first two bytes of a slot's
// identifier (ports z C80h and z C81h), three letters of five bits each.

#include <cstdint>

// The maker's own code, "KES".
inline constexpr uint8_t kMakerEisaCode[2] = {0x2C, 0xB3};
// The second code the maker's boards were shipped under, "KSI".
inline constexpr uint8_t kSecondEisaCode[2] = {0x2E, 0x69};
