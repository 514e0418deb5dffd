#pragma once
// A planted stuck bit: `bit` of a byte or word always reads `value`.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace pcsim {

class ProfileTable;

struct StuckBit {
    bool planted = false;
    uint8_t bit = 0;
    bool value = false;

    uint32_t apply(uint32_t v) const {
        if (!planted) return v;
        uint32_t mask = 1u << bit;
        return value ? (v | mask) : (v & ~mask);
    }

    // Reads `{ bit = n, value = 0|1, <extra keys> }` at `key` (absent: not planted); a bit above
    // `max_bit`, a value other than 0 or 1 or an unknown key is refused with its place.
    static StuckBit read(const ProfileTable& root, std::string_view key, int max_bit,
                         std::initializer_list<std::string_view> extra = {});
};

// An integer key of a fault table that must lie in [low, high].
int64_t fault_int(const ProfileTable& table, std::string_view key, int64_t low, int64_t high);

}  // namespace pcsim
