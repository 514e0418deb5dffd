#pragma once
// Physical memory of the simulated PC: RAM, ROM and open bus, with the A20 gate for real-mode addresses.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/far_ptr.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {

enum class PageKind : uint8_t { open_bus = 0, ram = 1, rom = 2 };

// A device that answers memory accesses in an address range (memory-mapped registers, windows).
class MmioHandler {
  public:
    virtual ~MmioHandler() = default;
    virtual uint8_t mmio_read(uint32_t phys) = 0;
    virtual void mmio_write(uint32_t phys, uint8_t value) = 0;
    // False while the device leaves the address to the memory underneath (a window switched off).
    virtual bool mmio_claims(uint32_t /*phys*/) const { return true; }
};

class Memory {
  public:
    static constexpr uint32_t kPage = 4096;

    Memory(uint8_t* base, uint64_t size, CpuState* cpu);

    uint64_t size() const { return size_; }
    bool a20() const { return cpu_->a20_kbc || cpu_->a20_fast; }

    // Real-mode address of a far pointer, wrapped at 1 MB while A20 is off.
    uint32_t linear(FarPtr p) const {
        uint32_t a = p.linear();
        return a20() ? a : (a & 0xFFFFF);
    }

    void set_page_kind(uint32_t phys_begin, uint32_t length, PageKind kind);
    PageKind page_kind(uint32_t phys) const {
        return phys < size_ ? PageKind(pages_[phys / kPage]) : PageKind::open_bus;
    }
    void map_mmio(uint32_t phys_begin, uint32_t length, MmioHandler* handler);

    uint8_t read8(uint32_t phys) const;
    void write8(uint32_t phys, uint8_t v);
    uint16_t read16(uint32_t phys) const { return uint16_t(read8(phys) | (read8(phys + 1) << 8)); }
    uint32_t read32(uint32_t phys) const { return read16(phys) | (uint32_t(read16(phys + 2)) << 16); }
    void write16(uint32_t phys, uint16_t v) {
        write8(phys, uint8_t(v));
        write8(phys + 1, uint8_t(v >> 8));
    }
    void write32(uint32_t phys, uint32_t v) {
        write16(phys, uint16_t(v));
        write16(phys + 2, uint16_t(v >> 16));
    }
    void read_block(uint32_t phys, std::span<uint8_t> out) const;
    void write_block(uint32_t phys, std::span<const uint8_t> in);

    // Writes that ignore ROM protection: the platform builds ROM contents with these.
    void rom_write8(uint32_t phys, uint8_t v) {
        if (phys < size_) base_[phys] = v;
    }
    void rom_write_block(uint32_t phys, std::span<const uint8_t> in);

    // Direct view of RAM for the platform (video memory, DMA); empty when the range is not all RAM or ROM.
    std::span<uint8_t> raw(uint32_t phys, uint32_t length);

  private:
    struct MmioRange {
        uint32_t begin, end;
        MmioHandler* handler;
    };
    const MmioRange* find_mmio(uint32_t phys) const;
    bool underneath_readable(uint32_t phys) const;

    uint8_t* base_;
    uint64_t size_;
    CpuState* cpu_;
    std::vector<uint8_t> pages_;
    std::vector<MmioRange> mmio_;
};

}  // namespace pcsim
