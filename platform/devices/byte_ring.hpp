#pragma once
// A fixed ring of bytes that lives in the shared state.

#include <cstddef>
#include <cstdint>

namespace pcsim {

template <uint16_t N>
struct [[gnu::packed]] ByteRing {
    uint16_t head;  // index of the oldest byte
    uint16_t count;
    uint8_t data[N];

    bool empty() const { return count == 0; }
    bool push(uint8_t v) {
        if (count == N) return false;
        data[(head + count) % N] = v;
        ++count;
        return true;
    }
    uint8_t pop() {
        uint8_t v = data[head];
        head = uint16_t((head + 1) % N);
        --count;
        return v;
    }
    void clear() { head = count = 0; }
    bool in_range() const { return head < N && count <= N; }
};

}  // namespace pcsim
