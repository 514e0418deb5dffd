#pragma once
// Writing and reading the power-on error log (its layout: platform/bios/power_on_log.hpp).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/bios/power_on_log.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::tool {

struct PowerOnCode {
    uint8_t major = 0;
    uint8_t minor = 0;
    friend bool operator==(const PowerOnCode&, const PowerOnCode&) = default;
};

// Keeps the first kPowerOnLogCapacity codes.
void write_power_on_log(Machine& m, std::span<const PowerOnCode> codes);
std::vector<PowerOnCode> read_power_on_log(Machine& m);

}  // namespace pcsim::tool
