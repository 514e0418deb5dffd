// Interrupt vectors through DOS (25h, 35h).
#pragma once

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

FarPtr get_vector(uint8_t n);
void set_vector(uint8_t n, FarPtr handler);

}  // namespace pcsim::doscall
