#pragma once
// Where the BIOS keeps its tables in the ROM at F000:0000 (offsets in that segment).

#include <cstdint>

namespace pcsim {

inline constexpr uint16_t kBiosSeg = 0xF000;
inline constexpr uint16_t kAbiosSeg = 0xE000;

inline constexpr uint16_t kRomVersionPtr = 0xC03C;      // near pointer to the version text
inline constexpr uint16_t kRomMakerName = 0xC050;       // 8 bytes, the maker's name in capitals
inline constexpr uint16_t kRomVersionText = 0xC060;     // "BIOS Version x.yy", NUL-terminated
inline constexpr uint16_t kRomFont8High = 0xB000;       // 8x8 glyphs of characters 128-255 (INT 1Fh)
inline constexpr uint16_t kRomPowerOnEntry = 0xE05B;    // the reset vector's target: a built-in stub
inline constexpr uint16_t kRomFixedDisk0 = 0xE401;      // the drive table of 80h (INT 41h)
inline constexpr uint16_t kRomFixedDisk1 = 0xE411;      // and of 81h (INT 46h)
inline constexpr uint16_t kRomConfigTable = 0xE6F5;     // INT 15h AH=C0h
inline constexpr uint16_t kRomDiskette360 = 0xEC00;     // the diskette tables of the other media
inline constexpr uint16_t kRomDiskette1200 = 0xEC10;
inline constexpr uint16_t kRomDiskette720 = 0xEC20;
inline constexpr uint16_t kRomDisketteParams = 0xEFC7;  // INT 1Eh: the 1.44 MB medium
inline constexpr uint16_t kRomVideoParams = 0xF0A4;     // INT 1Dh
inline constexpr uint16_t kRomVideoStatic = 0xF100;     // the VGA's static functionality table (AH=1Bh)
inline constexpr uint16_t kRomFont8Low = 0xFA6E;        // 8x8 glyphs of characters 0-127 (INT 43h)
inline constexpr uint16_t kRomEisaId = 0xFFD9;          // "EISA" on an EISA machine
inline constexpr uint16_t kRomChecksumFix = 0xFFEE;     // the word that makes the segment's sum 0
inline constexpr uint16_t kRomResetVector = 0xFFF0;
inline constexpr uint16_t kRomDate = 0xFFF5;         // "MM/DD/YY"
inline constexpr uint16_t kRomMachineByte = 0xFFFD;  // the profile's machine.model
inline constexpr uint16_t kRomModel = 0xFFFE;        // FCh: AT class
inline constexpr uint16_t kAbiosChecksumFix = 0xFFFE;

inline constexpr uint8_t kModelAt = 0xFC;
inline constexpr uint8_t kSubmodel = 0x01;
inline constexpr uint8_t kBiosRevision = 0x00;

}  // namespace pcsim
