#pragma once
// The power-on error log: what the power-on check found, in the BIOS data area's reserved bytes, so
// it lasts until the next power-on. INT 15h AX=2100h reports it.
//
//   0040:00E0  byte   the number of codes (0 to 8)
//   0040:00E2  words  the codes, two bytes each: the minor number, then the major (shown "M-NN")

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/far_ptr.hpp"

namespace pcsim {

class Machine;

inline constexpr FarPtr kPowerOnLogCount{0x40, 0xE0};
inline constexpr FarPtr kPowerOnLogCodes{0x40, 0xE2};
inline constexpr int kPowerOnLogCapacity = 8;

struct PowerOnCode {
    uint8_t major = 0;
    uint8_t minor = 0;
    friend bool operator==(const PowerOnCode&, const PowerOnCode&) = default;
};

// Keeps the first kPowerOnLogCapacity codes.
void write_power_on_log(Machine& m, std::span<const PowerOnCode> codes);
std::vector<PowerOnCode> read_power_on_log(Machine& m);

}  // namespace pcsim
