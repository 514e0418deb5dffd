#pragma once
#include <cstdint>

namespace pcsim {

// The printer ports of the [[parallel]] tables (in profile order): data latch, control register,
// and what the peripheral keeps.
struct [[gnu::packed]] LptPortState {
    uint8_t data[3];
    uint8_t control[3];
    uint8_t peripheral[3];
    uint8_t reserved[7];
};
static_assert(sizeof(LptPortState) == 16);

}  // namespace pcsim
