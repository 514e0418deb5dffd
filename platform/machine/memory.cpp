#include "platform/machine/memory.hpp"

#include <algorithm>
#include <cstring>

namespace pcsim {

namespace {
constexpr uint8_t kMmioPage = 0x80;
}

Memory::Memory(uint8_t* base, uint64_t size, CpuState* cpu)
    : base_(base), size_(size), cpu_(cpu), pages_((size + kPage - 1) / kPage, uint8_t(PageKind::open_bus)) {}

void Memory::set_page_kind(uint32_t phys_begin, uint32_t length, PageKind kind) {
    for (uint64_t a = phys_begin; a < uint64_t(phys_begin) + length && a < size_; a += kPage) {
        pages_[a / kPage] = (pages_[a / kPage] & kMmioPage) | uint8_t(kind);
    }
}

void Memory::map_mmio(uint32_t phys_begin, uint32_t length, MmioHandler* handler) {
    mmio_.push_back({phys_begin, phys_begin + length, handler});
    for (uint64_t a = phys_begin; a < uint64_t(phys_begin) + length && a < size_; a += kPage) {
        pages_[a / kPage] |= kMmioPage;
    }
}

const Memory::MmioRange* Memory::find_mmio(uint32_t phys) const {
    for (const auto& r : mmio_) {
        if (phys >= r.begin && phys < r.end) return &r;
    }
    return nullptr;
}

uint8_t Memory::read8(uint32_t phys) const {
    if (phys < size_) {
        uint8_t k = pages_[phys / kPage];
        if (k == uint8_t(PageKind::ram) || k == uint8_t(PageKind::rom)) return base_[phys];
        if (!(k & kMmioPage)) return 0xFF;
    }
    if (!mmio_.empty()) {
        if (const MmioRange* r = find_mmio(phys); r && r->handler->mmio_claims(phys))
            return r->handler->mmio_read(phys);
    }
    return underneath_readable(phys) ? base_[phys] : 0xFF;
}

void Memory::write8(uint32_t phys, uint8_t v) {
    if (phys < size_) {
        uint8_t k = pages_[phys / kPage];
        if (k == uint8_t(PageKind::ram)) {
            base_[phys] = v;
            return;
        }
        if (!(k & kMmioPage)) return;
    }
    if (!mmio_.empty()) {
        if (const MmioRange* r = find_mmio(phys); r && r->handler->mmio_claims(phys)) {
            r->handler->mmio_write(phys, v);
            return;
        }
    }
    if (phys < size_ && (pages_[phys / kPage] & ~kMmioPage) == uint8_t(PageKind::ram)) base_[phys] = v;
}

bool Memory::underneath_readable(uint32_t phys) const {
    if (phys >= size_) return false;
    uint8_t k = pages_[phys / kPage] & ~kMmioPage;
    return k == uint8_t(PageKind::ram) || k == uint8_t(PageKind::rom);
}

// Blocks move a page at a time: plain RAM (and ROM, for reads) by copy, other pages byte by byte.
void Memory::read_block(uint32_t phys, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        uint64_t at = uint64_t(phys) + done;
        size_t n = std::min<uint64_t>(out.size() - done, kPage - at % kPage);
        uint8_t k = at < size_ ? pages_[at / kPage] : uint8_t(PageKind::open_bus);
        if (at + n <= size_ && (k == uint8_t(PageKind::ram) || k == uint8_t(PageKind::rom))) {
            std::memcpy(out.data() + done, base_ + at, n);
        } else {
            for (size_t i = 0; i < n; ++i) out[done + i] = read8(uint32_t(at + i));
        }
        done += n;
    }
}

void Memory::write_block(uint32_t phys, std::span<const uint8_t> in) {
    size_t done = 0;
    while (done < in.size()) {
        uint64_t at = uint64_t(phys) + done;
        size_t n = std::min<uint64_t>(in.size() - done, kPage - at % kPage);
        if (at + n <= size_ && pages_[at / kPage] == uint8_t(PageKind::ram)) {
            std::memcpy(base_ + at, in.data() + done, n);
        } else {
            for (size_t i = 0; i < n; ++i) write8(uint32_t(at + i), in[done + i]);
        }
        done += n;
    }
}

void Memory::rom_write_block(uint32_t phys, std::span<const uint8_t> in) {
    if (phys >= size_) return;
    size_t n = std::min<uint64_t>(in.size(), size_ - phys);
    std::memcpy(base_ + phys, in.data(), n);
}

std::span<uint8_t> Memory::raw(uint32_t phys, uint32_t length) {
    if (uint64_t(phys) + length > size_) return {};
    for (uint64_t a = phys & ~(kPage - 1); a < uint64_t(phys) + length; a += kPage) {
        uint8_t k = pages_[a / kPage];
        if (k & kMmioPage) {
            const MmioRange* r = find_mmio(uint32_t(a));
            if (r && r->handler->mmio_claims(uint32_t(a))) return {};
            k &= ~kMmioPage;
        }
        if (k != uint8_t(PageKind::ram) && k != uint8_t(PageKind::rom)) return {};
    }
    return {base_ + phys, length};
}

}  // namespace pcsim
