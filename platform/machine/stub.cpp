#include "platform/machine/stub.hpp"

#include <array>

namespace pcsim {

std::array<uint8_t, 16> stub_bytes(const StubInfo& info) {
    return {0x0F,
            0xFF,
            uint8_t(info.id),
            uint8_t(info.id >> 8),
            uint8_t(info.owner),
            uint8_t(info.owner >> 8),
            uint8_t(info.prev.off),
            uint8_t(info.prev.off >> 8),
            uint8_t(info.prev.seg),
            uint8_t(info.prev.seg >> 8),
            'P',
            'C',
            'S',
            'I',
            'M',
            0};
}

void write_stub(Memory& mem, uint32_t phys, const StubInfo& info, bool rom) {
    const std::array<uint8_t, 16> b = stub_bytes(info);
    if (rom) {
        mem.rom_write_block(phys, b);
    } else {
        mem.write_block(phys, b);
    }
}

std::optional<StubInfo> read_stub(const Memory& mem, uint32_t phys) {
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
