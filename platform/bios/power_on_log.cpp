/*
 * Stores power-on codes in a fixed table in the machine's memory and reads them back. Both
 * directions limit the count to the capacity, so a larger count byte in memory cannot lead the
 * reader past the table.
 */
#include "platform/bios/power_on_log.hpp"

#include <algorithm>

#include "platform/machine/machine.hpp"

namespace pcsim {

void write_power_on_log(Machine& m, std::span<const PowerOnCode> codes) {
    size_t n = std::min<size_t>(codes.size(), kPowerOnLogCapacity);
    m.mem().write8(kPowerOnLogCount.linear(), uint8_t(n));
    for (size_t i = 0; i < kPowerOnLogCapacity; ++i) {
        // Unused slots are written as 0-0, so no code of a longer earlier log remains.
        PowerOnCode c = i < n ? codes[i] : PowerOnCode{};
        m.mem().write8(kPowerOnLogCodes.linear() + uint32_t(2 * i), c.minor);
        m.mem().write8(kPowerOnLogCodes.linear() + uint32_t(2 * i + 1), c.major);
    }
}

std::vector<PowerOnCode> read_power_on_log(Machine& m) {
    size_t n = std::min<size_t>(m.mem().read8(kPowerOnLogCount.linear()), kPowerOnLogCapacity);
    std::vector<PowerOnCode> out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back({m.mem().read8(kPowerOnLogCodes.linear() + uint32_t(2 * i + 1)),
                       m.mem().read8(kPowerOnLogCodes.linear() + uint32_t(2 * i))});
    }
    return out;
}

}  // namespace pcsim
