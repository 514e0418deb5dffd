// Copies of fixed-layout records and strings between simulated memory and C++ values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/machine/machine.hpp"

namespace pcsim::dos {

template <class T>
T load(Machine& m, FarPtr at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    m.mem().read_block(m.mem().linear(at), {reinterpret_cast<uint8_t*>(&v), sizeof v});
    return v;
}

template <class T>
void store(Machine& m, FarPtr at, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    m.mem().write_block(m.mem().linear(at), {reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

inline FarPtr seg_ptr(uint16_t seg, uint16_t off = 0) {
    return {seg, off};
}

// A NUL-terminated string at `at`, at most `max` bytes.
std::string read_asciz(Machine& m, FarPtr at, size_t max = 128);
// The bytes and a closing NUL.
void write_asciz(Machine& m, FarPtr at, std::string_view text);
std::string read_bytes(Machine& m, FarPtr at, size_t count);
void write_bytes(Machine& m, FarPtr at, std::string_view bytes);

}  // namespace pcsim::dos
