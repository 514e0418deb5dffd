#pragma once
// Blocks of the program's near heap: one block never exceeds the 64 KB data segment, so a request
// whose size does not fit 16 bits fails as it would there, whatever the host could give. All blocks
// together stay within the heap's budget when the machine's profile plants one ([faults]
// form_heap_bytes), so that the form manager's screen saves and help buffers can be made to fail.
#include <cstddef>

namespace forms {

inline constexpr size_t kNearBlockMax = 0xFFFF;

// A block of `count` bytes, or null when it does not fit one near-heap block, the budget is spent or
// memory is short. Give it back with near_free.
void* near_alloc_bytes(size_t count);
void near_free(void* block);

template <class T>
T* near_alloc(size_t count) {
    static_assert(sizeof(T) == 1);
    return static_cast<T*>(near_alloc_bytes(count));
}

}  // namespace forms
