#pragma once
// The shared state of the Weitek 4167.

#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] WeitekState {
    uint32_t reg[32];
    uint32_t status;
    uint32_t control;
};
static_assert(sizeof(WeitekState) == 136);

}  // namespace pcsim
