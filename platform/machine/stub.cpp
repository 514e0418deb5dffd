/*
 * Serialises a stub into its 16 bytes and writes them to simulated memory by the ROM or the
 * ordinary route.
 */
#include "platform/machine/stub.hpp"

#include <array>

namespace pcsim {

std::array<uint8_t, 16> stub_bytes(const StubInfo& info) {
    // Words go low byte first, as read_stub reassembles them: id 0x0102 is stored as 02h 01h.
    // Change both together.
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

}  // namespace pcsim
