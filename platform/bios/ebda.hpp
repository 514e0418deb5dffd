#pragma once
// The extended BIOS data area: 1 KB of BIOS data directly below the platform's program stub pool,
// with the memory the BIOS reports (INT 12h, 0040:0013h) ending below it. Byte 0 is its size in KB;
// byte 6Ch is the SCSI BIOS's feature flag, 01h at power-on while the SCSI BIOS serves drives.
// INT 15h AH=C1h returns its segment.

#include <cstdint>

namespace pcsim {

class Machine;

inline constexpr uint32_t kEbdaBytes = 1024;
inline constexpr uint16_t kEbdaSizeKb = 0x00;
inline constexpr uint16_t kEbdaScsiFeature = 0x6C;

// The physical address of the area (KB-aligned).
uint32_t ebda_base(const Machine& m);
// Clears the area and sets its size byte (the fixed-disk power-on sets the feature flag).
void init_ebda(Machine& m);

}  // namespace pcsim
