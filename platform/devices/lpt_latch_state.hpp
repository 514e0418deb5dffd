#pragma once
#include <cstdint>

namespace pcsim {

// The data latches of the printer ports at 3BCh, 378h and 278h.
struct [[gnu::packed]] LptLatchState {
    uint8_t data[3];
    uint8_t reserved[5];
};
static_assert(sizeof(LptLatchState) == 8);

}  // namespace pcsim
