#pragma once
// Interrupt vectors through DOS (functions 35h and 25h).

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

pcsim::FarPtr dos_vector_get(uint8_t vector);
void dos_vector_set(uint8_t vector, pcsim::FarPtr target);
