#pragma once
// Standard CMOS (ports 70h/71h) and the maker's extended CMOS (ports 74h-76h, gate at port 107h).

#include <cstdint>

// The register's byte; bit 7 of the register is the caller's NMI mask. Interrupts are on afterwards.
uint8_t cl_cmos_read(uint8_t reg);
// The same read, keeping the caller's interrupt flag.
uint8_t cl_cmos_get(uint8_t reg);

// Register map.
enum : uint8_t {
    kCmosStatusA = 0x0A,
    kCmosStatusB = 0x0B,
    kCmosStatusD = 0x0D,
    kCmosDiagnostic = 0x0E,
    kCmosLanguageEisa = 0x22,
    kCmosBootDelay = 0x26,
    kCmosLanguageType2 = 0x34,
};
inline constexpr uint16_t kXcmosParkAddress = 0x0186;
inline constexpr uint16_t kXcmosLanguage = 0x1FFC;

// One extended-CMOS byte; the address is parked afterwards.
uint8_t cl_xcmos_read(uint16_t address);
// Opens and closes the gate of the upper extended CMOS (nothing on EISA machines).
void cl_kxcmos_enable();
void cl_kxcmos_disable();
// 1 on EISA machines, 0 on other makers' machines, else the gated byte, sign-extended.
int cl_kxcmos_read(uint16_t address);
