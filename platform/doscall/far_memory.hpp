// Copies between C++ values and simulated memory, through far pointers as a program reaches it.
// Offsets wrap within the segment, as a real-mode pointer's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

void copy_to_far(FarPtr at, std::span<const uint8_t> bytes);
void copy_from_far(FarPtr at, std::span<uint8_t> out);
// The bytes and a closing NUL.
void put_asciz(FarPtr at, std::string_view text);
// The bytes up to the first NUL, at most `max`.
std::string get_asciz(FarPtr at, size_t max);

// A fixed-layout record (a packed struct) to and from simulated memory, as it stands.
template <class T>
void store_far(FarPtr at, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    copy_to_far(at, {reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

template <class T>
T load_far(FarPtr at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    copy_from_far(at, {reinterpret_cast<uint8_t*>(&v), sizeof v});
    return v;
}

}  // namespace pcsim::doscall
