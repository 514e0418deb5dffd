#pragma once
#include <cstdint>

namespace pcsim {

// The driver's built-in handler id (the platform services' range starts at 128).
inline constexpr uint16_t kBuiltinMouseInt33 = 0x1A0;

}  // namespace pcsim
