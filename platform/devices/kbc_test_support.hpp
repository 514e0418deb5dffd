#pragma once
// Reading the keyboard controller's output as a program polls it, for the device tests.

#include <cstdint>
#include <vector>

#include "platform/devices/kbc8042.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::testing {

// Polls the status port until a byte waits or 2 ms of machine time pass.
inline bool kbc_byte_waiting(Machine& m) {
    uint64_t until = m.now() + 2'000'000;
    while (!(m.in8(kbc::kStatusPort) & kbc::kStatusOutputFull)) {
        if (m.now() >= until) return false;
    }
    return true;
}

// Everything waiting in the output buffer, in order.
inline std::vector<uint8_t> kbc_output(Machine& m) {
    std::vector<uint8_t> out;
    while (kbc_byte_waiting(m)) out.push_back(m.in8(kbc::kDataPort));
    return out;
}

}  // namespace pcsim::testing
