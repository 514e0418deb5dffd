#pragma once
// Physical memory of the simulated PC: RAM, ROM and open bus, with the A20 gate for real-mode addresses.

#include <cstdint>
#include <cstring>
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
    // Word and dword accesses reach the handler whole (never split, aligned or not); by default
    // they are the bytes in ascending order.
    virtual uint16_t mmio_read16(uint32_t phys) {
        return uint16_t(mmio_read(phys) | mmio_read(phys + 1) << 8);
    }
    virtual uint32_t mmio_read32(uint32_t phys) {
        return mmio_read16(phys) | uint32_t(mmio_read16(phys + 2)) << 16;
    }
    virtual void mmio_write16(uint32_t phys, uint16_t v) {
        mmio_write(phys, uint8_t(v));
        mmio_write(phys + 1, uint8_t(v >> 8));
    }
    virtual void mmio_write32(uint32_t phys, uint32_t v) {
        mmio_write16(phys, uint16_t(v));
        mmio_write16(phys + 2, uint16_t(v >> 16));
    }
    // False while the device leaves the address to the memory underneath (a window switched off).
    virtual bool mmio_claims(uint32_t /*phys*/) const { return true; }
};

// Planted faults of RAM: the accesses to the pages it marks come here, with the RAM cells.
class MemoryFaultHandler {
  public:
    virtual ~MemoryFaultHandler() = default;
    virtual uint8_t fault_read8(uint32_t phys, uint8_t* cells) = 0;
    virtual void fault_write8(uint32_t phys, uint8_t value, uint8_t* cells) = 0;
};

class Memory {
  public:
    static constexpr uint32_t kPage = 4096;

    Memory(uint8_t* base, uint64_t size, CpuState* cpu);

    uint64_t size() const { return size_; }
    bool a20() const {
        if (cpu_->a20_stuck) return cpu_->a20_stuck == 1;
        return cpu_->a20_kbc || cpu_->a20_fast;
    }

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

    // Pages whose accesses go to the fault handler (RAM underneath).
    void set_fault_handler(MemoryFaultHandler* h) { faults_ = h; }
    void mark_fault_pages(uint32_t phys_begin, uint64_t length);

    // Plain RAM (and ROM, for reads) is read and written in place here; other pages take the
    // out-of-line path.
    uint8_t read8(uint32_t phys) const {
        if (const uint8_t* p = within_plain_page(phys, 1)) return *p;
        return read8_other(phys);
    }
    void write8(uint32_t phys, uint8_t v) {
        if (plain_ram(phys, 1)) {
            base_[phys] = v;
            return;
        }
        write8_other(phys, v);
    }
    // A word or dword: whole to a memory-mapped device, else byte by byte in ascending order.
    uint16_t read16(uint32_t phys) const {
        if (const uint8_t* p = within_plain_page(phys, 2)) return uint16_t(p[0] | p[1] << 8);
        return read16_other(phys);
    }
    uint32_t read32(uint32_t phys) const {
        if (const uint8_t* p = within_plain_page(phys, 4)) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        return read32_other(phys);
    }
    void write16(uint32_t phys, uint16_t v) {
        if (plain_ram(phys, 2)) {
            std::memcpy(base_ + phys, &v, 2);
            return;
        }
        write16_other(phys, v);
    }
    void write32(uint32_t phys, uint32_t v) {
        if (plain_ram(phys, 4)) {
            std::memcpy(base_ + phys, &v, 4);
            return;
        }
        write32_other(phys, v);
    }
    void read_block(uint32_t phys, std::span<uint8_t> out) const;
    void write_block(uint32_t phys, std::span<const uint8_t> in);

    // Bulk dword operations over physical memory, at host speed on plain RAM; pages with a device
    // or a planted fault take the access-by-access path. Each stops right after an access that
    // raised an NMI and returns the dwords done before it; otherwise:
    //   fill32     `count`
    //   compare32  the index of the first dword that is not `value`, or `count`
    //   march32    in the given direction, each dword must read `expect` and is then written
    //              `write`; the number of dwords passed before the first that did not read `expect`
    // `stopped_for_nmi()` tells an NMI stop from a mismatch.
    uint32_t fill32(uint32_t phys, uint32_t count, uint32_t value, bool down = false);
    uint32_t compare32(uint32_t phys, uint32_t count, uint32_t value);
    uint32_t march32(uint32_t phys, uint32_t count, uint32_t expect, uint32_t write, bool down);
    bool stopped_for_nmi() const { return nmi_stop_; }
    // REP MOVSD between two physical ranges (ascending; they do not overlap in any use here).
    void copy(uint32_t from, uint32_t to, uint32_t bytes);
    // A byte loop from `from` to `to`, ascending (overlap included), whole pages at once where both
    // sides are plain; it stops before the next read once an access has raised an NMI, and returns
    // the bytes moved (`stopped_for_nmi()` then tells).
    uint32_t move8(uint32_t from, uint32_t to, uint32_t bytes);

    // Writes that ignore ROM protection: the platform builds ROM contents with these.
    void rom_write8(uint32_t phys, uint8_t v) {
        if (phys < size_) base_[phys] = v;
    }
    void rom_write_block(uint32_t phys, std::span<const uint8_t> in);

    // Direct view of RAM for the platform (video memory, DMA); empty when the range is not all RAM or ROM.
    std::span<uint8_t> raw(uint32_t phys, uint32_t length) {
        if (uint8_t* p = within_plain_page(phys, length)) return {p, length};
        return in_place(phys, length, true);
    }
    // Direct view of RAM that writes reach as plain bytes (no device, ROM or planted fault on any
    // of its pages, as an access sees them now); empty otherwise.
    std::span<uint8_t> plain_ram_span(uint32_t phys, uint32_t length) {
        return in_place(phys, length, false);
    }
    // The bytes in place when they lie in one page of RAM or ROM; nullptr otherwise.
    const uint8_t* plain_bytes(uint32_t phys, uint32_t length) const {
        return within_plain_page(phys, length);
    }

  private:
    uint8_t* within_plain_page(uint32_t phys, uint32_t length) const {
        uint64_t end = uint64_t(phys) + length;
        if (!length || end > size_ || phys / kPage != (end - 1) / kPage) return nullptr;
        uint8_t k = pages_[phys / kPage];
        return k == uint8_t(PageKind::ram) || k == uint8_t(PageKind::rom) ? base_ + phys : nullptr;
    }
    // The range in place when every page of it is RAM (or ROM, with `rom_too`) as an access sees
    // it now; empty otherwise.
    std::span<uint8_t> in_place(uint32_t phys, uint32_t length, bool rom_too);
    struct MmioRange {
        uint32_t begin, end;
        MmioHandler* handler;
    };
    const MmioRange* find_mmio(uint32_t phys) const;
    // The device range that claims phys now, if any.
    const MmioRange* claimed_mmio(uint32_t phys) const;
    const MmioRange* whole_mmio(uint32_t phys, uint32_t bytes) const;
    bool underneath_readable(uint32_t phys) const;
    bool plain_ram(uint32_t phys, uint32_t bytes) const {
        uint64_t end = uint64_t(phys) + bytes;
        return end <= size_ && phys / kPage == (end - 1) / kPage &&
               pages_[phys / kPage] == uint8_t(PageKind::ram);
    }
    uint8_t read8_other(uint32_t phys) const;
    void write8_other(uint32_t phys, uint8_t v);
    uint16_t read16_other(uint32_t phys) const;
    uint32_t read32_other(uint32_t phys) const;
    void write16_other(uint32_t phys, uint16_t v);
    void write32_other(uint32_t phys, uint32_t v);
    // The kind of phys's page as an access sees it: an MMIO page whose device does not claim it
    // now is the page beneath (fault flags stay).
    uint8_t plain_kind(uint32_t phys) const;
    bool nmi_raised(uint32_t before) const { return cpu_->nmi_raises != before; }

    uint8_t* base_;
    uint64_t size_;
    CpuState* cpu_;
    std::vector<uint8_t> pages_;
    std::vector<MmioRange> mmio_;
    MemoryFaultHandler* faults_ = nullptr;
    // A run of one dword value for bulk fills and compares.
    static constexpr uint32_t kPatternDwords = 1024;
    const uint8_t* pattern_block(uint32_t value);
    std::vector<uint8_t> pattern_;
    uint32_t pattern_value_ = 0;
    bool nmi_stop_ = false;
};

}  // namespace pcsim
