#pragma once
// The CMOS contents a new machine starts with, made from its profile, and the two checksums that
// programs keep over it.

#include <cstdint>
#include <span>

namespace pcsim {

class Profile;

// The battery-backed bytes after the clock's registers (rtc::kClockRegisters).
// Diagnostic status, as the POST leaves it.
inline constexpr uint8_t kCmosDiagnostic = 0x0E;
inline constexpr uint8_t kCmosDiagPowerLost = 0x80, kCmosDiagChecksumBad = 0x40;
inline constexpr uint8_t kCmosShutdown = 0x0F;
inline constexpr uint8_t kCmosDisketteTypes = 0x10;  // drive A: in bits 7-4, B: in bits 3-0
// Equipment: bits 7-6 diskette drives - 1, 5-4 display, 1 x87, 0 diskettes.
inline constexpr uint8_t kCmosEquipment = 0x14;
inline constexpr uint8_t kCmosEquipDiskettes = 0x01, kCmosEquipCoprocessor = 0x02;
// Display: 00 one with its own BIOS (EGA, VGA), 10 a CGA in 80 columns, 11 a monochrome one.
inline constexpr uint8_t kCmosEquipDisplayOwnBios = 0x00, kCmosEquipDisplayCga80 = 0x20,
                         kCmosEquipDisplayMono = 0x30;
inline constexpr uint8_t kCmosBaseMemory = 0x15;      // KB, a word (low byte first)
inline constexpr uint8_t kCmosExtendedMemory = 0x17;  // KB, a word
inline constexpr uint8_t kCmosShadow = 0x1D;          // bit 5: the video ROM is shadowed
inline constexpr uint8_t kCmosShadowVideoRom = 0x20;
inline constexpr uint8_t kCmosSumFirst = 0x10, kCmosSumLast = 0x2D;
inline constexpr uint8_t kCmosChecksum = 0x2E;            // the sum, high byte first
inline constexpr uint8_t kCmosPostExtendedMemory = 0x30;  // KB the POST found, a word
inline constexpr uint8_t kCmosCrc = 0x32;                 // without EISA: the CRC, high byte first
inline constexpr uint8_t kCmosCrcLast = 0x31;             // the CRC covers kCmosSumFirst-31h
// The maker's board options on EISA machines: bit 0 a Weitek coprocessor, bit 1 the i860 board.
inline constexpr uint8_t kCmosBoardOptions = 0x34;
inline constexpr uint8_t kCmosWeitekPresent = 0x01, kCmosI860Present = 0x02;

// CRC-16 with polynomial 1021h, initial FFFFh, most significant bit first, no final inversion.
uint16_t crc16_ccitt_false(std::span<const uint8_t> bytes);
// 16-bit sum of registers 10h-2Dh (kept in 2Eh high, 2Fh low).
uint16_t cmos_sum(const uint8_t* cmos);
// CRC-16/CCITT-FALSE of registers 10h-31h (kept in 32h high, 33h low on machines without EISA).
uint16_t cmos_crc(const uint8_t* cmos);

// The memory banks: bit n of 20h a bank, the same bit of 21h an 8 MB bank (else 2 MB).
inline constexpr uint8_t kCmosMemoryBanks = 0x20, kCmosBankSizes = 0x21;
// Banks 20h and 21h describe for a memory total in KB (1 MB + extended): whole 8 MB banks from bit
// 0 up, then whole 2 MB banks, at most eight in all.
void memory_banks(uint32_t total_kb, uint8_t& banks, uint8_t& eight_mb);

inline constexpr uint8_t kCmosCentury = 0x32;
// The maker's system board: non-zero while the processor's cache is to be on (01h at power-on).
inline constexpr uint8_t kCmosCacheOn = 0x37;
// Whether the machine's CMOS keeps the century at 32h (EISA machines); the maker's machines without
// EISA keep their CRC there.
bool cmos_has_century(const Profile& profile);

// Registers 0Ah-7Fh of the power-on image (the clock registers 00h-09h are the caller's): status
// registers, diskette types, equipment and memory sizes, the century of `year` in BCD where the
// CMOS has it, the profile's overrides, then the checksums (unless an override sets a checksum byte
// itself).
void cmos_power_on_image(const Profile& profile, uint8_t* cmos, unsigned year);

}  // namespace pcsim
