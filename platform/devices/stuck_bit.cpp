/*
 * Turns a fault table of the profile into a StuckBit, refusing a wrong type, an unknown key or a
 * number out of range at the key concerned.
 */
#include "platform/devices/stuck_bit.hpp"

#include <string>
#include <vector>

#include "platform/machine/profile.hpp"

namespace pcsim {

int64_t fault_int(const ProfileTable& table, std::string_view key, int64_t low, int64_t high) {
    // The default lies just below the range, so a missing key is refused like a bad one: with low
    // 0 it becomes -1.
    int64_t v = table.get_int(key, low - 1);
    if (v < low || v > high) {
        table.fail(key, "must be between " + std::to_string(low) + " and " + std::to_string(high));
    }
    return v;
}

StuckBit StuckBit::read(const ProfileTable& root, std::string_view key, int max_bit,
                        std::initializer_list<std::string_view> extra) {
    StuckBit s;
    std::optional<ProfileTable> t = root.table(key);
    if (!t) {
        // A key that exists but is no table is an error; an absent key just leaves the bit
        // unplanted.
        if (root.has(key)) root.fail(key, "expected a table such as { bit = 0, value = 1 }");
        return s;
    }
    std::vector<std::string_view> keys = {"bit", "value"};
    keys.insert(keys.end(), extra);
    t->check_keys(std::span<const std::string_view>(keys));
    s.bit = uint8_t(fault_int(*t, "bit", 0, max_bit));
    s.value = fault_int(*t, "value", 0, 1) == 1;
    s.planted = true;
    return s;
}

}  // namespace pcsim
