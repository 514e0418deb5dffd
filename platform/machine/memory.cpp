/*
 * Serves the physical memory accesses that the inline accessors leave over, and the block
 * operations. One byte per page holds the page's kind and two flags, for device ranges and for
 * planted faults. An access goes to a device that claims the address, else by the page's kind to
 * the fault model or the backing bytes. Block operations work directly on plain pages and fall
 * back to single accesses elsewhere, so that devices and faults still see each one. The dword
 * loops and move8 clear nmi_stop_ on entry and set it when they stop for an NMI, which tells that
 * stop from a mismatch.
 */
#include "platform/machine/memory.hpp"

#include <algorithm>
#include <cstring>

namespace pcsim {

namespace {
// The two flags share the byte with the PageKind value, which therefore has to stay below 40h.
constexpr uint8_t kMmioPage = 0x80;
constexpr uint8_t kFaultPage = 0x40;
constexpr uint8_t kKindMask = 0x3F;
}  // namespace

// The page count is rounded up, so a partial last page has an entry too. Pages start as open bus:
// until they are given a kind they read FFh and drop writes, unless a device claims them.
Memory::Memory(uint8_t* base, uint64_t size, CpuState* cpu)
    : base_(base), size_(size), cpu_(cpu), pages_((size + kPage - 1) / kPage, uint8_t(PageKind::open_bus)) {}

// Replaces the kind and keeps both flags, so it may run before or after map_mmio and
// mark_fault_pages.
void Memory::set_page_kind(uint32_t phys_begin, uint32_t length, PageKind kind) {
    for (uint64_t a = phys_begin; a < uint64_t(phys_begin) + length && a < size_; a += kPage) {
        pages_[a / kPage] = (pages_[a / kPage] & ~kKindMask) | uint8_t(kind);
    }
}

// A range beyond the end of memory gets no page flags, only its list entry; claimed_mmio searches
// the list for such addresses. Where ranges overlap, the one mapped first answers.
void Memory::map_mmio(uint32_t phys_begin, uint32_t length, MmioHandler* handler) {
    mmio_.push_back({phys_begin, phys_begin + length, handler});
    for (uint64_t a = phys_begin; a < uint64_t(phys_begin) + length && a < size_; a += kPage) {
        pages_[a / kPage] |= kMmioPage;
    }
}

// The start is rounded down, so a range that begins inside a page still marks that page.
void Memory::mark_fault_pages(uint32_t phys_begin, uint64_t length) {
    for (uint64_t a = phys_begin & ~uint64_t(kPage - 1); a < phys_begin + length && a < size_; a += kPage)
        pages_[a / kPage] |= kFaultPage;
}

const Memory::MmioRange* Memory::find_mmio(uint32_t phys) const {
    for (const auto& r : mmio_) {
        if (phys >= r.begin && phys < r.end) return &r;
    }
    return nullptr;
}

// A device claims its range as a whole: what it does not claim now is the memory beneath.
const Memory::MmioRange* Memory::claimed_mmio(uint32_t phys) const {
    // The page flag spares the list search for ordinary memory. Addresses past size_ have no page
    // entry and must be searched for.
    if (mmio_.empty() || (phys < size_ && !(pages_[phys / kPage] & kMmioPage))) return nullptr;
    const MmioRange* r = find_mmio(phys);
    return r && r->handler->mmio_claims(phys) ? r : nullptr;
}

// The access must end inside the range to reach the device in one piece. Four bytes starting two
// before the range's end give null, and the caller splits them into bytes.
const Memory::MmioRange* Memory::whole_mmio(uint32_t phys, uint32_t bytes) const {
    const MmioRange* r = claimed_mmio(phys);
    return r && uint64_t(phys) + bytes <= r->end ? r : nullptr;
}

// Needs phys below size_. The fault flag stays in the result, so a page with planted faults equals
// neither ram nor rom and callers that compare the whole byte take the slow route for it.
uint8_t Memory::plain_kind(uint32_t phys) const {
    uint8_t k = pages_[phys / kPage];
    if ((k & kMmioPage) && !claimed_mmio(phys)) k &= uint8_t(~kMmioPage);
    return k;
}

// The inline accessors have taken plain RAM and ROM: a device's page, or the memory beneath with
// its planted faults.
uint8_t Memory::read8_other(uint32_t phys) const {
    // Asked before the size check, since a device may lie above the end of memory.
    if (const MmioRange* r = claimed_mmio(phys)) return r->handler->mmio_read(phys);
    if (!underneath_readable(phys)) return 0xFF;
    if ((pages_[phys / kPage] & kFaultPage) && faults_) return faults_->fault_read8(phys, base_);
    return base_[phys];
}

void Memory::write8_other(uint32_t phys, uint8_t v) {
    if (const MmioRange* r = claimed_mmio(phys)) {
        r->handler->mmio_write(phys, v);
        return;
    }
    // Writes to ROM, open bus and addresses past the end are dropped without a sign to the caller.
    if (phys >= size_ || (pages_[phys / kPage] & kKindMask) != uint8_t(PageKind::ram)) return;
    if ((pages_[phys / kPage] & kFaultPage) && faults_) {
        faults_->fault_write8(phys, v, base_);
        return;
    }
    base_[phys] = v;
}

uint16_t Memory::read16_other(uint32_t phys) const {
    // Otherwise each byte finds its own way, as the two may lie in different pages or only one in
    // a device's range.
    if (const MmioRange* r = whole_mmio(phys, 2)) return r->handler->mmio_read16(phys);
    return uint16_t(read8(phys) | (read8(phys + 1) << 8));
}

uint32_t Memory::read32_other(uint32_t phys) const {
    if (const MmioRange* r = whole_mmio(phys, 4)) return r->handler->mmio_read32(phys);
    return read8(phys) | uint32_t(read8(phys + 1)) << 8 | uint32_t(read8(phys + 2)) << 16 |
           uint32_t(read8(phys + 3)) << 24;
}

void Memory::write16_other(uint32_t phys, uint16_t v) {
    if (const MmioRange* r = whole_mmio(phys, 2)) return r->handler->mmio_write16(phys, v);
    write8(phys, uint8_t(v));
    write8(phys + 1, uint8_t(v >> 8));
}

void Memory::write32_other(uint32_t phys, uint32_t v) {
    if (const MmioRange* r = whole_mmio(phys, 4)) return r->handler->mmio_write32(phys, v);
    // Low byte first: 11223344h is written as 44h, 33h, 22h, 11h.
    for (int i = 0; i < 4; ++i) write8(phys + uint32_t(i), uint8_t(v >> (8 * i)));
}

bool Memory::underneath_readable(uint32_t phys) const {
    if (phys >= size_) return false;
    uint8_t k = pages_[phys / kPage] & kKindMask;
    return k == uint8_t(PageKind::ram) || k == uint8_t(PageKind::rom);
}

// Blocks move a page at a time: plain RAM (and ROM, for reads) by copy, other pages byte by byte.
void Memory::read_block(uint32_t phys, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        uint64_t at = uint64_t(phys) + done;
        size_t n = std::min<uint64_t>(out.size() - done, kPage - at % kPage);
        // Past the end there is no page entry to index; open_bus sends those bytes to read8, where
        // a device may still answer.
        uint8_t k = at < size_ ? plain_kind(uint32_t(at)) : uint8_t(PageKind::open_bus);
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
        // ROM is not accepted here as it is for reads: its bytes go to write8, which discards
        // them.
        if (at + n <= size_ && plain_kind(uint32_t(at)) == uint8_t(PageKind::ram)) {
            std::memcpy(base_ + at, in.data() + done, n);
        } else {
            for (size_t i = 0; i < n; ++i) write8(uint32_t(at + i), in[done + i]);
        }
        done += n;
    }
}

// Runs `fast(first, n)` over runs of whole dwords in plain RAM pages (it returns the dwords passed)
// and `slow(index)` for every other dword (kPass, or a stop: kMismatch, kNmi after an access that
// raised an NMI), in ascending or descending order; the result is the number of dwords passed.
enum SlowStep { kPass, kMismatch, kNmi };

// `phys` is the lowest address in either direction, and `down` only reverses the order of the
// indices. The dword that stops the loop is not counted, even when its access was carried out and
// raised the NMI.
template <class Fast, class Slow>
static uint32_t dword_runs(uint32_t phys, uint32_t count, bool down, const Memory& mem, uint64_t size,
                           Fast fast, Slow slow, bool (Memory::*plain)(uint32_t, uint32_t) const) {
    uint32_t done = 0;
    while (done < count) {
        uint32_t left = count - done;
        // The next dword in order, and the run of dwords sharing its page in the same direction.
        uint32_t i = down ? count - 1 - done : done;
        uint64_t a = uint64_t(phys) + uint64_t(i) * 4;
        uint32_t run;
        if (!down) {
            uint64_t page_end = (a / Memory::kPage + 1) * Memory::kPage;
            // With 10 bytes left in the page the run is 2 dwords; the next has 2 bytes left, so
            // its run is 0 and it goes to `slow` as it straddles the boundary.
            run = uint32_t(std::min<uint64_t>(left, (page_end - a) / 4));
        } else {
            // This is the start of the page that holds the dword's last byte. A dword 8 bytes
            // above it gives a run of 3 (at +8, +4 and +0); one that starts below it straddles the
            // boundary and gives 0.
            uint64_t page_begin = (a + 3) / Memory::kPage * Memory::kPage;
            run = uint32_t(std::min<uint64_t>(left, a >= page_begin ? (a - page_begin) / 4 + 1 : 0));
        }
        // The run's lowest index, whatever the direction: descending from i = 9 with a run of 3
        // gives 7.
        uint32_t first = down ? i + 1 - std::max<uint32_t>(run, 1) : i;
        if (run > 0 && a + 4 <= size && (mem.*plain)(uint32_t(phys + uint64_t(first) * 4), run * 4)) {
            uint32_t passed = fast(first, run);
            done += passed;
            // A short count from `fast` is a mismatch inside the run, so the loop ends there.
            if (passed < run) return done;
            continue;
        }
        if (slow(i) != kPass) return done;
        ++done;
    }
    return done;
}

uint32_t Memory::fill32(uint32_t phys, uint32_t count, uint32_t value, bool down) {
    nmi_stop_ = false;
    return dword_runs(
        phys, count, down, *this, size_,
        [&](uint32_t first, uint32_t n) {
            uint8_t* p = base_ + phys + uint64_t(first) * 4;
            // True when all four bytes are equal: 5A5A5A5Ah passes and memset will do, while
            // 12345678h would need 78787878h and takes the pattern block.
            if ((value & 0xFF) * 0x01010101u == value) {
                std::memset(p, int(value & 0xFF), size_t(n) * 4);
            } else {
                const uint8_t* block = pattern_block(value);
                for (uint32_t j = 0; j < n; j += kPatternDwords)
                    std::memcpy(p + size_t(j) * 4, block, size_t(std::min(n - j, kPatternDwords)) * 4);
            }
            return n;
        },
        [&](uint32_t i) {
            // The count is sampled before the access, so an NMI that was already pending does not
            // stop the fill.
            uint32_t before = cpu_->nmi_raises;
            write32(phys + i * 4, value);
            return (nmi_stop_ = nmi_raised(before)) ? kNmi : kPass;
        },
        &Memory::plain_ram);
}

// Returns how many dwords matched from the start; `count` means all of them did.
uint32_t Memory::compare32(uint32_t phys, uint32_t count, uint32_t value) {
    nmi_stop_ = false;
    return dword_runs(
        phys, count, false, *this, size_,
        [&](uint32_t first, uint32_t n) {
            const uint8_t* p = base_ + phys + uint64_t(first) * 4;
            const uint8_t* block = pattern_block(value);
            for (uint32_t j = 0; j < n; j += kPatternDwords) {
                uint32_t k = std::min(n - j, kPatternDwords);
                if (std::memcmp(p + size_t(j) * 4, block, size_t(k) * 4) == 0) continue;
                // Needs no upper bound: memcmp has just found a difference in this block, so the
                // loop meets it.
                for (uint32_t i = j;; ++i) {
                    uint32_t v;
                    std::memcpy(&v, p + size_t(i) * 4, 4);
                    if (v != value) return i;
                }
            }
            return n;
        },
        [&](uint32_t i) {
            uint32_t before = cpu_->nmi_raises;
            // A mismatch is reported ahead of an NMI from the same read, and leaves nmi_stop_
            // false.
            if (read32(phys + i * 4) != value) return kMismatch;
            return (nmi_stop_ = nmi_raised(before)) ? kNmi : kPass;
        },
        &Memory::plain_ram);
}

// Each dword is checked and rewritten before the next is read, so the order of the march is kept.
// The dword that mismatches keeps its contents.
uint32_t Memory::march32(uint32_t phys, uint32_t count, uint32_t expect, uint32_t write, bool down) {
    nmi_stop_ = false;
    return dword_runs(
        phys, count, down, *this, size_,
        [&](uint32_t first, uint32_t n) {
            uint8_t* p = base_ + phys + uint64_t(first) * 4;
            for (uint32_t j = 0; j < n; ++j) {
                // Descending, j still counts the dwords passed while the address falls: for n = 4,
                // j = 0 is the dword at index 3.
                uint8_t* c = p + size_t(down ? n - 1 - j : j) * 4;
                uint32_t v;
                std::memcpy(&v, c, 4);
                if (v != expect) return j;
                std::memcpy(c, &write, 4);
            }
            return n;
        },
        [&](uint32_t i) {
            uint32_t before = cpu_->nmi_raises;
            if (read32(phys + i * 4) != expect) return kMismatch;
            write32(phys + i * 4, write);
            return (nmi_stop_ = nmi_raised(before)) ? kNmi : kPass;
        },
        &Memory::plain_ram);
}

// Goes straight to the backing bytes, past page kinds, devices and faults, which is how ROM gets
// its contents. What would run past the end of memory is cut off.
void Memory::rom_write_block(uint32_t phys, std::span<const uint8_t> in) {
    if (phys >= size_) return;
    size_t n = std::min<uint64_t>(in.size(), size_ - phys);
    std::memcpy(base_ + phys, in.data(), n);
}

const uint8_t* Memory::pattern_block(uint32_t value) {
    // The empty test matters on first use, when the remembered value may equal the one asked for
    // though no block exists yet. The block is shared, so a call with another value overwrites it.
    if (pattern_value_ != value || pattern_.empty()) {
        pattern_.resize(size_t(kPatternDwords) * 4);
        for (uint32_t i = 0; i < kPatternDwords; ++i) std::memcpy(pattern_.data() + size_t(i) * 4, &value, 4);
        pattern_value_ = value;
    }
    return pattern_.data();
}

void Memory::copy(uint32_t from, uint32_t to, uint32_t bytes) {
    uint8_t chunk[kPage];
    for (uint32_t done = 0; done < bytes;) {
        // Up to the nearer page end, so that each piece lies in one page of either range.
        uint32_t n = std::min({bytes - done, kPage - (from + done) % kPage, kPage - (to + done) % kPage});
        if (plain_ram(to + done, n) && plain_ram(from + done, n)) {
            std::memcpy(base_ + to + done, base_ + from + done, n);
        } else {
            read_block(from + done, {chunk, n});
            write_block(to + done, {chunk, n});
        }
        done += n;
    }
}

// Moves bytes in ascending order and returns how many were written, fewer than asked when an NMI
// cut the move short.
uint32_t Memory::move8(uint32_t from, uint32_t to, uint32_t bytes) {
    const uint32_t before = cpu_->nmi_raises;
    nmi_stop_ = false;
    uint32_t done = 0;
    while (done < bytes) {
        uint32_t f = from + done, t = to + done;
        uint32_t n = std::min({bytes - done, kPage - f % kPage, kPage - t % kPage});
        // Within one piece a forward memmove equals the byte loop unless the target starts inside
        // the source above it.
        bool forward_safe = !(t > f && uint64_t(t) < uint64_t(f) + n);
        if (forward_safe && plain_ram(t, n) && within_plain_page(f, n)) {
            // Catches an NMI raised by the last write of the piece before, ahead of moving more.
            if ((nmi_stop_ = nmi_raised(before))) return done;
            std::memmove(base_ + t, base_ + f, n);
            done += n;
            continue;
        }
        for (uint32_t i = 0; i < n; ++i, ++done) {
            uint8_t v = read8(from + done);
            // Tested between read and write: a byte whose read raised the NMI is neither stored
            // nor counted. One whose write raised it is counted, and the stop comes after the next
            // read.
            if ((nmi_stop_ = nmi_raised(before))) return done;
            write8(to + done, v);
        }
    }
    return done;
}

// Gives direct access to the backing bytes, or an empty span when the length is zero, the range
// leaves memory or a page is not plain. Callers need another route for the empty case. ROM is
// handed out only with `rom_too`.
std::span<uint8_t> Memory::in_place(uint32_t phys, uint32_t length, bool rom_too) {
    if (!length || uint64_t(phys) + length > size_) return {};
    for (uint64_t a = phys & ~(kPage - 1); a < uint64_t(phys) + length; a += kPage) {
        const uint8_t k = plain_kind(uint32_t(a));
        if (k != uint8_t(PageKind::ram) && !(rom_too && k == uint8_t(PageKind::rom))) return {};
    }
    return {base_ + phys, length};
}

}  // namespace pcsim
