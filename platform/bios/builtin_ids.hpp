#pragma once
#include <cstdint>

namespace pcsim {

// Ids of the built-in handlers; a stub in ROM carries the id, so it must not change between builds.
enum BuiltinId : uint16_t {
    kBuiltinIret = 0,  // returns at once: unused vectors
    // 1-63: BIOS, assigned in platform/bios; 64-127: DOS; 128-511: other platform services
    kBuiltinFirstBios = 1,
    kBuiltinFirstDos = 64,
    kBuiltinFirstOther = 128,
};

}  // namespace pcsim
