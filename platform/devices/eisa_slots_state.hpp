#pragma once
// The shared state of the EISA slots' control ports (zC84h).

#include <cstdint>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

struct [[gnu::packed]] EisaSlotsState {
    uint8_t control[16];  // zC84h of slot z: bit 0 enable, bit 1 channel check seen
};
static_assert(sizeof(EisaSlotsState) == 16);

}  // namespace pcsim
