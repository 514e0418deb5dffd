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
std::optional<StubInfo> read_stub(const Memory& mem, uint32_t phys);

}  // namespace pcsim
