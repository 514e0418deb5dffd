#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

inline constexpr uint32_t kXcmosSize = 8192;

struct [[gnu::packed]] XcmosState {
    uint8_t data[kXcmosSize];
    uint16_t address;     // ports 75h (high) and 74h (low)
    uint8_t initialised;  // contents set once for the machine's life (a reset keeps them)
    uint8_t reserved[5];
};
static_assert(sizeof(XcmosState) == kXcmosSize + 8);
static_assert(offsetof(XcmosState, address) == kXcmosSize);

}  // namespace pcsim
