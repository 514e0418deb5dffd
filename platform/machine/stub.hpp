#pragma once
// Callback stubs: 16 bytes in simulated memory that the dispatcher recognises as a handler.
//   0-1  0Fh FFh (a reserved opcode)   2-3 id   4-5 owner (0 built-in, else process tag)
//   6-9  previous handler (offset, segment) for chaining   10-15 "PCSIM",0

#include <array>
#include <cstdint>
#include <optional>

#include "platform/machine/far_ptr.hpp"
#include "platform/machine/memory.hpp"

namespace pcsim {

struct StubInfo {
    uint16_t id;
    uint16_t owner;
    FarPtr prev;
};

inline constexpr uint16_t kBuiltinStubSeg = 0xF000;
inline constexpr uint16_t kBuiltinStubBase = 0x6000;  // built-in stub n at F000:6000 + 16n
inline constexpr uint16_t kMaxBuiltins = 512;

// The 16 bytes of a stub, as they stand in memory or in a loadable image.
std::array<uint8_t, 16> stub_bytes(const StubInfo& info);
void write_stub(Memory& mem, uint32_t phys, const StubInfo& info, bool rom);
// Inline: every interrupt and far call is dispatched through it.
inline std::optional<StubInfo> read_stub(const Memory& mem, uint32_t phys) {
    uint8_t copy[10];
    const uint8_t* b = mem.plain_bytes(phys, sizeof copy);
    if (!b) {
        mem.read_block(phys, copy);
        b = copy;
    }
    if (b[0] != 0x0F || b[1] != 0xFF) return std::nullopt;
    auto word = [&b](int i) { return uint16_t(b[i] | (b[i + 1] << 8)); };
    return StubInfo{word(2), word(4), {word(8), word(6)}};
}

}  // namespace pcsim
