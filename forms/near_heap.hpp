#pragma once
// Blocks of the program's near heap: one block never exceeds the 64 KB data segment, so a request
// whose size does not fit 16 bits fails as it would there, whatever the host could give.

#include <cstddef>
#include <new>

namespace forms {

inline constexpr size_t kNearBlockMax = 0xFFFF;

// A block of `count` bytes, or null when it does not fit one near-heap block or memory is short.
// Free it with delete[].
template <class T>
T* near_alloc(size_t count) {
    static_assert(sizeof(T) == 1);
    if (count > kNearBlockMax) return nullptr;
    return new (std::nothrow) T[count];
}

}  // namespace forms
