// Where DOS keeps its own records in simulated memory, and the ids of its built-in handlers.
//
//   0070:0000  the device header chain (NUL first), see devices.hpp
//   0080:0000  DOS's own PSP: the parent of the first program of a run
//   0100:0000  the first memory control block; the chain ends below the platform's stub pool
#pragma once

#include <cstdint>

#include "platform/machine/stub_ids.hpp"

namespace pcsim::dos {

inline constexpr uint16_t kDeviceSeg = 0x0070;
inline constexpr uint16_t kKernelPspSeg = 0x0080;
inline constexpr uint16_t kFirstMcbSeg = 0x0100;

// The version that function 30h reports: DOS 5.00.
inline constexpr uint8_t kDosMajor = 5;
inline constexpr uint8_t kDosMinor = 0;

enum DosBuiltin : uint16_t {
    kDosInt20 = kBuiltinFirstDos,
    kDosInt21 = kBuiltinFirstDos + 1,
    kDosInt22 = kBuiltinFirstDos + 2,    // the terminate address: never reached, programs end in DOS
    kDosInt23 = kBuiltinFirstDos + 3,    // default Ctrl-C handler: end the program
    kDosInt24 = kBuiltinFirstDos + 4,    // default critical-error handler: the Abort, Retry prompt
    kDosInt1B = kBuiltinFirstDos + 5,    // Ctrl-Break from the keyboard BIOS
    kDosInt29 = kBuiltinFirstDos + 6,    // fast console output
    // kBuiltinFirstDos + 7 and + 8 were the printer and serial services' stand-ins
    kDosCaseMap = kBuiltinFirstDos + 9,  // the country information's case-map routine (far call)
    kDosInt2F = kBuiltinFirstDos + 10,   // the multiplex interrupt: AH=13h, DOS's disk handler records
};

}  // namespace pcsim::dos
