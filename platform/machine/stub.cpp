#include "platform/machine/stub.hpp"

#include <array>

namespace pcsim {

void write_stub(Memory& mem, uint32_t phys, const StubInfo& info, bool rom) {
    std::array<uint8_t, kStubSize> b{0x0F,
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
    if (rom) {
        mem.rom_write_block(phys, b);
    } else {
        mem.write_block(phys, b);
    }
}

std::optional<StubInfo> read_stub(const Memory& mem, uint32_t phys) {
    if (mem.read8(phys) != 0x0F || mem.read8(phys + 1) != 0xFF) return std::nullopt;
    StubInfo s;
    s.id = mem.read16(phys + 2);
    s.owner = mem.read16(phys + 4);
    s.prev = {mem.read16(phys + 8), mem.read16(phys + 6)};
    return s;
}

}  // namespace pcsim
