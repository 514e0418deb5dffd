// The memory engine. Its image (data, descriptor tables, handler stubs) lies in a DOS block with
// the 16 KB buffer behind it; while the check of the image's home area runs, execution and the NMI
// vector move to the copy in the buffer. All interrupt requests stay masked for the whole call.

#include "modules/mem_tst/mem_engine.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "console/clcmos.hpp"
#include "platform/devices/processor.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/protected_mode.hpp"

namespace {

using pcsim::FarPtr;
using pcsim::Seg;
namespace cpu = pcsim::cpu;
namespace img = mem_image;

// Each value has its complement in the list (0xFEC8137F and 0x0137EC80, for one), so a full run
// writes both 0 and 1 to each bit.
constexpr std::array<uint32_t, 6> kPatterns = {0x00000000, 0xFEC8137F, 0x55555555,
                                               0xAAAAAAAA, 0xFFFFFFFF, 0x0137EC80};
constexpr std::array<std::pair<uint32_t, uint32_t>, 6> kMarchPairs = {{{0xAAAAAAAA, 0x55555555},
                                                                       {0x55555555, 0xAAAAAAAA},
                                                                       {0xFFFFFFFF, 0x00000000},
                                                                       {0x00000000, 0xFFFFFFFF},
                                                                       {0x07070707, 0xFFFFFFFF},
                                                                       {0xFFFFFFFF, 0x88888888}}};

constexpr uint32_t kBlockBytes = 0x4000, kBlockDwords = kBlockBytes / 4;
constexpr uint32_t kExtendedBase = 0x100000;
// 0xFFC0 blocks of 16 KB above the first megabyte end exactly at 1 GB, so the size in MB, 1024 at
// most, fits its 16-bit word.
constexpr uint32_t kMaxSizedBlocks = 0xFFC0;
constexpr uint32_t kAddressBlocks = 4096;  // one kept value per block in the 16 KB buffer
constexpr uint32_t kRefreshToggles = 150000;

// Selectors of the engine's descriptor table.
constexpr uint16_t kSelGdt = 0x08, kSelIdt = 0x10, kSelData = 0x18, kSelCode = 0x20, kSelBios = 0x28,
                   kSelFlat = 0x30, kSelScreen = 0x38, kSelBuffer = 0x40, kSelReal = 0x48;

// Ports.
constexpr uint16_t kPic1Mask = 0x21, kPic2Mask = 0xA1, kPortB = 0x61, kCmosIndex = 0x70, kCmosData = 0x71,
                   kPortA = 0x92, kBoardControl = 0xC01, kDisketteControl = 0x3F2;
constexpr uint8_t kNmiMaskedIndex = 0x8D, kNmiOpenIndex = 0x0D;

// The findings live in the DOS image, not in this object, and the accessors reach them through
// data. Changing that one segment therefore redirects them all, as base_part does while the
// image's home is overwritten.
struct Engine {
    uint16_t home = 0;  // the image's segment
    uint16_t data = 0;  // where its data is now (home, or the copy in the buffer)
    uint16_t buffer = 0;
    int test = 0;
    bool protected_part = false;

    FarPtr at(uint16_t off) const { return {data, off}; }
    uint16_t word(uint16_t off) const { return pcsim::peekw(at(off)); }
    uint32_t dword(uint16_t off) const { return pcsim::machine().peek32(at(off)); }
    void set_word(uint16_t off, uint16_t v) const { pcsim::pokew(at(off), v); }
    void set_dword(uint16_t off, uint32_t v) const { pcsim::machine().poke32(at(off), v); }
    uint16_t status() const { return word(img::kStatus); }
    void add_status(uint16_t bits) const { set_word(img::kStatus, uint16_t(status() | bits)); }
    bool parity_seen() const { return status() & (kMemChannelCheck | kMemParity); }
    void record(uint32_t location, uint32_t written, uint32_t read) const {
        set_dword(img::kLocation, location);
        set_dword(img::kWritten, written);
        set_dword(img::kRead, read);
    }
    void working(uint32_t address) const { set_dword(img::kWorkingAddress, address); }
    // A finding from an NMI: the address whose read raised it, the pattern, the value read.
    void record_nmi(uint32_t pattern) const {
        uint32_t loc = dword(img::kNmiLocation);
        record(loc, pattern, pattern);
    }
};

// engine_nmi gets no engine argument and finds it here. It must be set before the NMI vector
// points at the stub and cleared only after the old vector is back.
Engine* g_engine = nullptr;

void nmi_mask() {
    pcsim::outb(kCmosIndex, kNmiMaskedIndex);
}
void nmi_unmask() {
    pcsim::outb(kCmosIndex, kNmiOpenIndex);
    pcsim::inb(kCmosData);
}
void reset_parity_latches() {
    // The upper four bits of port 61h are read-only status, so only the lower four are written
    // back. Setting bits 2 and 3 clears and disables the two error latches; clearing them arms
    // both again, whatever their state before.
    uint8_t v = pcsim::inb(kPortB) & 0x0F;
    pcsim::outb(kPortB, uint8_t(v | 0x0C));
    pcsim::outb(kPortB, uint8_t(v & ~0x0C));
}
void wait_refresh_toggles(uint32_t n) {
    uint8_t last = pcsim::inb(kPortB) & 0x10;
    for (uint32_t seen = 0; seen < n;) {
        uint8_t now = pcsim::inb(kPortB) & 0x10;
        if (now != last) {
            ++seen;
            last = now;
        }
    }
}

// The engine's NMI handler: the findings of port 61h into the status, the channel-check slot
// answered, the working address kept for the report.
void engine_nmi(pcsim::Regs&, const pcsim::Chain&) {
    Engine& e = *g_engine;
    pcsim::outb(kCmosIndex, kNmiMaskedIndex);
    uint8_t b = pcsim::inb(kPortB);
    if (b & 0xC0) {
        e.add_status(uint16_t(((b & 0x40) ? kMemChannelCheck : 0) | ((b & 0x80) ? kMemParity : 0)));
        if (b & 0x40) {
            for (uint16_t slot = 1; slot <= 8; ++slot) {
                uint16_t port = uint16_t(slot * 0x1000 + 0xC84);
                uint8_t v = pcsim::inb(port);
                // 0xFF is an empty slot; bit 1 marks the board that raised the channel check. The
                // search ends at the first such board.
                if (v == 0xFF || !(v & 0x02)) continue;
                // Clear the seen bit and keep the board enabled.
                pcsim::outb(port, uint8_t((v & 0x01) | 0x04));
                wait_refresh_toggles(1);
                pcsim::outb(port, uint8_t(v & 0x01));
                break;
            }
        }
        // The working address is exact only for loops that set it before each access; after a bulk
        // compare or march, pattern_finding overwrites this location with the right one.
        e.set_dword(img::kNmiLocation, e.dword(img::kWorkingAddress));
        reset_parity_latches();
    }
    nmi_unmask();
}

void progress_address(uint32_t address) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) {
        uint8_t c = uint8_t(kHex[(address >> (28 - 4 * i)) & 0xF]);
        // GS must hold kSelScreen, so this works only between enter_protected and leave_protected.
        // The first digit lands at row 3, column 21, which is offset 522.
        cpu::write16(Seg::gs, uint32_t((3 * 80 + 21 + i) * 2), uint16_t(c | 0x17 << 8));
    }
}

void progress_marks(int pattern) {
    uint8_t c = pattern % 2 == 0 ? '-' : '*';
    for (int i = 0; i < 8; ++i)
        cpu::write16(Seg::gs, uint32_t((3 * 80 + 20 + i) * 2), uint16_t(c | 0x97 << 8));
}

// ----- Base memory (real mode) -------------------------------------------------------------------

// Copies `bytes` between two real-mode addresses, a 16 KB block at most.
void copy_real(uint32_t from, uint32_t to, uint32_t bytes) {
    // base_part passes 0 when the image or the buffer's end already lies on a 16 KB boundary. A
    // count that is not a multiple of 4 would lose its last bytes.
    if (bytes == 0) return;
    cpu::load_seg(Seg::ds, uint16_t(from >> 4));
    cpu::load_seg(Seg::es, uint16_t(to >> 4));
    cpu::copy32(Seg::es, to & 0xF, Seg::ds, from & 0xF, bytes / 4);
}

// Port 61h's latches as status bits.
uint16_t latched_parity() {
    uint8_t b = pcsim::inb(kPortB);
    return uint16_t(((b & 0x40) ? kMemChannelCheck : 0) | ((b & 0x80) ? kMemParity : 0));
}

// The six patterns over `dwords` at linear `address` (a segment boundary), NMI masked: a parity
// error shows in port 61h, read after each pattern (and where a compare stopped at it). False on a
// finding.
bool block_check(Engine& e, uint32_t address, uint32_t dwords) {
    reset_parity_latches();
    cpu::load_seg(Seg::es, uint16_t(address >> 4));
    for (uint32_t p : kPatterns) {
        cpu::fill32(Seg::es, 0, dwords, p);
        uint32_t i = cpu::compare32(Seg::es, 0, dwords, p);
        uint16_t latched = latched_parity();
        // Parity is looked at before the mismatch and takes precedence. When the data still
        // matched, i equals dwords, and min names the last dword instead of an address past the
        // range.
        if (latched) {
            e.add_status(latched);
            e.record(address + 4 * std::min(i, dwords - 1), p, p);
            break;
        }
        if (i < dwords) {
            e.add_status(kMemBaseError);
            e.record(address + 4 * i, p, cpu::read32(Seg::es, 4 * i));
            break;
        }
    }
    nmi_mask();
    return !(e.status() & (kMemBaseError | kMemChannelCheck | kMemParity));
}

bool copy_check_restore(Engine& e, uint32_t address, uint32_t bytes) {
    // The range must fit the 16 KB buffer, and the buffer must have passed its own check. The
    // second copy runs after a finding too, so the contents go back either way.
    uint32_t buffer = uint32_t(e.buffer) << 4;
    copy_real(address, buffer, bytes);
    bool ok = block_check(e, address, bytes / 4);
    copy_real(buffer, address, bytes);
    return ok;
}

bool base_part(Engine& e) {
    nmi_mask();
    const uint32_t image = uint32_t(e.home) << 4;
    const uint32_t buffer = uint32_t(e.buffer) << 4;
    const uint32_t buffer_end = buffer + img::kBufferBytes;
    // With the image at 0x12340 the buffer is at 0x12F70 and ends at 0x16F70, so below is 0x10000
    // and above is 0x18000: two blocks that are checked in pieces, as they hold the engine itself.
    const uint32_t above = (buffer_end + kBlockBytes - 1) & ~(kBlockBytes - 1);
    const uint32_t below = image & ~(kBlockBytes - 1);
    const uint32_t limit = uint32_t(e.word(img::kBaseLimitKb)) * 1024;
    uint16_t kb = 0;
    // This comes first, since the later checks rely on the buffer to hold the saved contents.
    if (!block_check(e, buffer, kBlockDwords)) return false;
    if (!copy_check_restore(e, buffer_end, above - buffer_end)) return false;
    if (!copy_check_restore(e, below, image - below)) return false;
    // The image itself: run from the copy in the buffer while its home is checked.
    copy_real(image, buffer, img::kSize);
    // Vector and data segment move before the home area is filled: a status written to the home
    // would be overwritten by the patterns and then by the copy back.
    FarPtr copy_stub{e.buffer, img::kNmiStub};
    pcsim::doscall::set_vector(2, copy_stub);
    e.data = e.buffer;
    bool ok = block_check(e, image, img::kSize / 4);
    // The findings are in the copy's data: they travel home with it.
    copy_real(buffer, image, img::kSize);
    e.data = e.home;
    pcsim::doscall::set_vector(2, FarPtr{e.home, img::kNmiStub});
    if (!ok) return false;
    kb = uint16_t((above - below) / 1024);
    // Block 0 holds the interrupt vectors, so while patterns fill it no interrupt could be served;
    // this relies on both interrupt controllers and NMI staying masked.
    for (uint32_t a = 0; a < limit; a += kBlockBytes) {
        if (a >= below && a < above) continue;
        if (!copy_check_restore(e, a, kBlockBytes)) return false;
        kb = uint16_t(kb + 16);
    }
    e.set_word(img::kBlocks, kb);
    return true;
}

// ----- Extended memory (protected mode) ---------------------------------------------------------

void descriptor(const Engine& e, uint16_t sel, uint32_t base, uint32_t limit, uint8_t access, uint8_t flags) {
    // A selector with its low three bits clear is also the byte offset of its entry. The limit is
    // split: 0xFFFFF gives 0xFFFF in the first word and 0x0F in the low half of byte 6.
    FarPtr d = e.at(uint16_t(img::kGdt + sel));
    pcsim::pokew(d, uint16_t(limit));
    pcsim::pokew(d + 2, uint16_t(base));
    pcsim::pokeb(d + 4, uint8_t(base >> 16));
    pcsim::pokeb(d + 5, access);
    pcsim::pokeb(d + 6, uint8_t(flags | ((limit >> 16) & 0x0F)));
    pcsim::pokeb(d + 7, uint8_t(base >> 24));
}

// The table bases come from home while the writes go through data, so the two must name the same
// segment here; base_part has put data back by then.
void build_tables(const Engine& e) {
    const uint32_t image = uint32_t(e.home) << 4;
    for (uint16_t i = 0; i < 8; ++i) pcsim::pokeb(e.at(uint16_t(img::kGdt + i)), 0);
    descriptor(e, kSelGdt, image + img::kGdt, 0x0050, 0x93, 0);
    descriptor(e, kSelIdt, image + img::kIdt, 0x0088, 0x93, 0);
    descriptor(e, kSelData, image, 0xFFFF, 0x93, 0);
    descriptor(e, kSelCode, image, 0xFFFF, 0x9B, 0);
    descriptor(e, kSelBios, 0x0F0000, 0xFFFF, 0x9B, 0);
    // Bit 7 of the flags makes the limit count 4 KB pages: 0x100000 of them are the full 4 GB.
    descriptor(e, kSelFlat, 0, 0xFFFFF, 0x93, 0x80);
    descriptor(e, kSelScreen, 0x0B8000, 0x8000, 0x93, 0);
    descriptor(e, kSelBuffer, uint32_t(e.buffer) << 4, 0x4000, 0x93, 0);
    descriptor(e, kSelReal, 0, 0xFFFF, 0x93, 0);
    for (uint16_t v = 0; v < img::kIdtGates; ++v) {
        FarPtr g = e.at(uint16_t(img::kIdt + v * 8));
        pcsim::pokew(g, v == 2 ? img::kNmiStub : img::kReturnStub);
        pcsim::pokew(g + 2, kSelCode);
        pcsim::pokeb(g + 4, 0);
        pcsim::pokeb(g + 5, 0x8F);
        pcsim::pokew(g + 6, 0);
    }
    pcsim::pokew(e.at(img::kGdtPseudo), uint16_t(img::kGdtEntries * 8 - 1));
    pcsim::machine().poke32(e.at(img::kGdtPseudo + 2), image + img::kGdt);
    pcsim::pokew(e.at(img::kIdtPseudo), uint16_t(img::kIdtGates * 8 - 1));
    pcsim::machine().poke32(e.at(img::kIdtPseudo + 2), image + img::kIdt);
}

void enter_protected(Engine& e) {
    build_tables(e);
    pcsim::cli();
    // Bit 1 opens address line A20. With it shut, each odd megabyte would alias the even one below
    // it.
    pcsim::outb(kPortA, uint8_t(pcsim::inb(kPortA) | 0x02));
    cpu::lidt(e.at(img::kIdtPseudo));
    cpu::lgdt(e.at(img::kGdtPseudo));
    // Both table registers must be loaded before protection goes on, and the far jump must follow
    // at once to load CS from the new table.
    pcsim::cpu::set_cr0((pcsim::cpu::cr0() | pcsim::kCr0ProtectionEnable) & ~pcsim::kCr0Paging);
    cpu::jump_far(kSelCode);
    cpu::load_seg(Seg::ds, kSelData);
    cpu::load_seg(Seg::es, kSelFlat);
    cpu::load_seg(Seg::fs, kSelBuffer);
    cpu::load_seg(Seg::gs, kSelScreen);
    e.protected_part = true;
}

void size_extended(Engine& e) {
    uint32_t good = 0;
    for (; good < kMaxSizedBlocks; ++good) {
        uint32_t a = kExtendedBase + good * kBlockBytes;
        e.working(a);
        uint32_t kept = cpu::read32(Seg::es, a);
        bool holds = true;
        // Tries 0, 0x55555555, 0xAAAAAAAA and 0xFFFFFFFF. The counter needs 64 bits: in 32 it
        // would wrap and never pass the end value.
        for (uint64_t v = 0; v <= 0xFFFFFFFF && holds; v += 0x55555555) {
            cpu::write32(Seg::es, a, uint32_t(v));
            holds = cpu::read32(Seg::es, a) == uint32_t(v);
        }
        cpu::write32(Seg::es, a, kept);
        // A dword that does not hold its values is the normal end of memory, not a finding.
        if (!holds) break;
        if (e.parity_seen()) {
            e.record_nmi(0);
            break;
        }
    }
    // 192 good blocks, for example, are 3072 KB, 786432 dwords and, with the first megabyte, 4 MB
    // in all.
    uint32_t kb = 16 * good;
    e.set_dword(img::kExtKb, kb);
    e.set_dword(img::kExtDwords, kb * 256);
    e.set_word(img::kMegabytes, uint16_t(kb / 1024 + 1));
}

uint32_t ext_blocks(const Engine& e) {
    return e.dword(img::kExtKb) / 16;
}

void address_test(Engine& e) {
    uint32_t blocks = std::min(ext_blocks(e), kAddressBlocks);
    // For one offset within a block, the loops write each block's own address there and only then
    // read them all back. Two blocks that answer to the same address show up, because the later
    // write replaces the earlier value.
    for (uint32_t d = 0; d < kBlockBytes; d += 4) {
        for (uint32_t k = 0; k < blocks; ++k) {
            uint32_t a = kExtendedBase + d + kBlockBytes * k;
            e.working(a);
            cpu::write32(Seg::fs, 4 * k, cpu::read32(Seg::es, a));
            cpu::write32(Seg::es, a, a);
            if ((a & 0x7F) == 0) progress_address(a);
        }
        for (uint32_t k = 0; k < blocks; ++k) {
            uint32_t a = kExtendedBase + d + kBlockBytes * k;
            e.working(a);
            uint32_t v = cpu::read32(Seg::es, a);
            // Only the first mismatch is recorded, but the loop runs on, because the remaining
            // blocks still wait for their kept values.
            if (v != a && !(e.status() & kMemAddressError)) {
                e.add_status(kMemAddressError);
                e.record(a, a, v);
            }
            cpu::write32(Seg::es, a, cpu::read32(Seg::fs, 4 * k));
        }
        if (e.status()) return;  // every kept value of this offset is back
    }
}

// A bulk read stopped short: a mismatch, or the access whose NMI put a parity bit in the status.
void pattern_finding(Engine& e, uint16_t bit, uint32_t address, uint32_t expected) {
    if (e.parity_seen()) {
        // A bulk operation does not set the working address per dword, so the location the handler
        // kept is stale; the stop index gives the right one.
        e.set_dword(img::kNmiLocation, address);
        e.record_nmi(expected);
        return;
    }
    e.add_status(bit);
    e.record(address, expected, cpu::read32(Seg::es, address));
}

void copy_block(uint32_t address, bool out) {
    // Reading memory of unknown state can raise parity errors that are not the test's finding, so
    // NMI is masked and the latches are reset before it opens again.
    nmi_mask();
    if (out)
        cpu::copy32(Seg::fs, 0, Seg::es, address, kBlockDwords);
    else
        cpu::copy32(Seg::es, address, Seg::fs, 0, kBlockDwords);
    reset_parity_latches();
    nmi_unmask();
}

void pattern_test(Engine& e) {
    for (uint32_t k = 0; k < ext_blocks(e); ++k) {
        uint32_t a = kExtendedBase + k * kBlockBytes;
        copy_block(a, true);
        for (uint32_t p : kPatterns) {
            progress_address(a);
            cpu::fill32(Seg::es, a, kBlockDwords, p);
            uint32_t i = cpu::compare32(Seg::es, a, kBlockDwords, p);
            if (i < kBlockDwords) pattern_finding(e, kMemPatternError, a + 4 * i, p);
            if (e.status()) break;
        }
        copy_block(a, false);
        if (e.status()) return;
    }
}

// Extended memory is overwritten and not restored. For the pair 0xAAAAAAAA, 0x55555555, pass 0
// goes up turning A into 5, pass 1 goes down turning 5 back into A, and pass 2 goes up and only
// compares with A.
void marching_test(Engine& e) {
    const uint32_t blocks = ext_blocks(e);
    for (auto [first, second] : kMarchPairs) {
        cpu::fill32(Seg::es, kExtendedBase, e.dword(img::kExtDwords), first);
        for (int pass = 0; pass < 3 && !e.status(); ++pass) {
            for (uint32_t n = 0; n < blocks; ++n) {
                bool down = pass == 1;
                uint32_t k = down ? blocks - 1 - n : n;
                uint32_t a = kExtendedBase + k * kBlockBytes;
                progress_address(a);
                uint32_t expect = pass == 1 ? second : first;
                uint32_t passed = pass == 2 ? cpu::compare32(Seg::es, a, kBlockDwords, expect)
                                            : cpu::march32(Seg::es, a, kBlockDwords, expect,
                                                           pass == 0 ? second : first, down);
                if (passed < kBlockDwords) {
                    // march32 counts from the end where it starts. Going down, 0 passed means that
                    // the top dword, index 4095, failed.
                    uint32_t i = down ? kBlockDwords - 1 - passed : passed;
                    pattern_finding(e, kMemMarchingError, a + 4 * i, expect);
                    break;
                }
            }
        }
        if (e.status()) return;
    }
}

// Works on all the extended memory found, at once, and does not keep its contents; after a full
// pass its dwords hold 0x0137EC80.
void whole_fill_compare(Engine& e, uint16_t bit, bool refresh) {
    const uint32_t dwords = e.dword(img::kExtDwords);
    for (size_t n = 0; n < kPatterns.size(); ++n) {
        uint32_t p = kPatterns[n];
        progress_marks(int(n));
        cpu::fill32(Seg::es, kExtendedBase, dwords, p, !refresh && n % 2 == 1);
        // The engine leaves extended memory alone during the wait, so the compare shows whether
        // refresh by itself kept the contents.
        if (refresh) wait_refresh_toggles(kRefreshToggles);
        uint32_t i = cpu::compare32(Seg::es, kExtendedBase, dwords, p);
        if (i < dwords) pattern_finding(e, bit, kExtendedBase + 4 * i, p);
        if (e.status()) return;
    }
}

void protected_part(Engine& e) {
    // Order matters: the gate for the handler must be in force and old latches gone before NMI
    // opens.
    enter_protected(e);
    reset_parity_latches();
    nmi_unmask();
    size_extended(e);
    if (e.test == kMemSizeOnly || e.status()) return;
    if (e.dword(img::kExtKb) == 0) {
        e.add_status(kMemNoExtended);
        return;
    }
    switch (e.test) {
        case 1:
            address_test(e);
            break;
        case 2:
            pattern_test(e);
            break;
        case 3:
            marching_test(e);
            break;
        case 4:
            whole_fill_compare(e, kMemBusNoiseError, false);
            break;
        case 5:
            whole_fill_compare(e, kMemRefreshError, true);
            break;
        default:
            break;
    }
}

void leave_protected(Engine& e) {
    pcsim::cli();
    nmi_mask();
    // The processor keeps the cached segment limits when protection goes off, so 64 KB segments
    // are loaded first; otherwise the 4 GB limit would stay in ES.
    for (Seg s : {Seg::ds, Seg::es, Seg::fs, Seg::gs}) cpu::load_seg(s, kSelReal);
    pcsim::cpu::set_cr0(pcsim::cpu::cr0() & ~(pcsim::kCr0ProtectionEnable | pcsim::kCr0Paging));
    cpu::jump_far(e.home);
    cpu::lidt(e.at(img::kRealIdtr));
    e.protected_part = false;
}

}  // namespace

int mem_engine(int test, uint32_t* location, uint32_t* read, uint32_t* written) {
    pcsim::doscall::MemoryBlock block(
        pcsim::doscall::paragraphs_for((img::kSize + 15) / 16 * 16 + img::kBufferBytes));
    if (!block.ok()) return kMemBaseError;
    Engine e;
    e.home = e.data = block.segment();
    e.buffer = uint16_t(block.segment() + (img::kSize + 15) / 16);
    e.test = test;
    g_engine = &e;
    for (uint16_t i = 0; i < img::kSize; ++i) pcsim::pokeb(e.at(i), 0);
    // Common start.
    e.set_word(img::kTest, uint16_t(test));
    cpu::sidt(e.at(img::kRealIdtr));
    // The BIOS word can be a little short, 639 for example, when a data area takes the top of base
    // memory; anything above 600 still counts as 640.
    e.set_word(img::kBaseLimitKb, pcsim::peekw({0x0040, 0x0013}) > 600 ? 640 : 512);
    uint32_t saved_flags = pcsim::pushf();
    uint8_t c01 = pcsim::inb(kBoardControl);
    pcsim::outb(kBoardControl, uint8_t(c01 & ~0x90));
    pcsim::outb(kBoardControl, uint8_t((c01 & ~0x90) | 0x10));
    uint32_t cr0 = pcsim::cpu::cr0();
    e.set_dword(img::kCr0, cr0);
    // Clears paging, cache disable, not-write-through, alignment mask, write protect, numeric
    // error and protection enable; a CMOS byte 0x37 other than 0 then keeps the cache off.
    uint32_t work = cr0 & ~((1u << 31) | (1u << 30) | (1u << 29) | (1u << 18) | (1u << 16) | (1u << 5) | 1u);
    if (cl_cmos_get(0x37) != 0) work |= (1u << 30) | (1u << 29);
    pcsim::cpu::set_cr0(work);
    pcsim::cpu::invd();
    pcsim::count_loop(0x1000, pcsim::kCyclesCountedLoopStep);
    // The BIOS stops the diskette motor from the timer interrupt, which is about to be masked, so
    // the motor is stopped here and the BIOS data is brought in line.
    pcsim::pokeb({0x0040, 0x0040}, 0);
    pcsim::outb(kDisketteControl, 0x0C);
    pcsim::pokeb({0x0040, 0x003F}, uint8_t(pcsim::peekb({0x0040, 0x003F}) & 0xF0));
    pcsim::cli();
    uint8_t mask2 = pcsim::inb(kPic2Mask), mask1 = pcsim::inb(kPic1Mask);
    pcsim::outb(kPic2Mask, 0xFF);
    pcsim::outb(kPic1Mask, 0xFF);
    pcsim::outb(kPortB, uint8_t(pcsim::inb(kPortB) | 0x80));
    pcsim::outb(0x47, 0x10);
    uint8_t port92 = pcsim::inb(kPortA);
    e.set_word(img::kPort92, port92);
    FarPtr old_nmi = pcsim::doscall::get_vector(2);
    e.set_dword(img::kInt02, old_nmi.packed());
    // Both stubs are copied into the image at fixed offsets, so the image's copy in the buffer
    // carries a working handler at the same offset.
    FarPtr stub = pcsim::machine().make_stub(engine_nmi);
    FarPtr back = pcsim::machine().make_stub([](pcsim::Regs&, const pcsim::Chain&) {});
    for (uint16_t i = 0; i < 16; ++i) {
        pcsim::pokeb(e.at(uint16_t(img::kNmiStub + i)), pcsim::peekb(stub + i));
        pcsim::pokeb(e.at(uint16_t(img::kReturnStub + i)), pcsim::peekb(back + i));
    }
    pcsim::doscall::set_vector(2, FarPtr{e.home, img::kNmiStub});

    bool base_ok = test == kMemSizeOnly || base_part(e);
    if (base_ok) {
        protected_part(e);
        leave_protected(e);
    }
    // Common end.
    for (Seg s : {Seg::ds, Seg::es, Seg::fs, Seg::gs}) cpu::load_seg(s, e.home);
    pcsim::outb(kPortB, uint8_t(pcsim::inb(kPortB) | 0x80));
    reset_parity_latches();
    nmi_mask();
    pcsim::doscall::set_vector(2, old_nmi);
    nmi_unmask();
    pcsim::outb(kPortA, port92);
    uint16_t ebda = pcsim::peekw({0x0040, 0x000E});
    if (ebda != 0) {
        uint8_t feature = pcsim::peekb({ebda, 0x39});
        if (feature != 0) {
            pcsim::outb(0x47, 0x10);
            pcsim::outb(0x44, feature);
        }
    }
    pcsim::outb(kPic2Mask, mask2);
    pcsim::outb(kPic1Mask, mask1);
    pcsim::outb(kBoardControl, uint8_t(pcsim::inb(kBoardControl) & ~0x90));
    pcsim::cpu::set_cr0(cr0);
    pcsim::machine().free_stub(stub);
    pcsim::machine().free_stub(back);
    g_engine = nullptr;
    uint16_t status = e.status();
    if (test == kMemSizeOnly) {
        pcsim::popf(saved_flags);
        // Bit 15 makes the result negative as a 16-bit value: status 0x80 gives 0x8080 - 0x10000 =
        // -32640, which no memory size can be.
        return status ? int(status | 0x8000) - 0x10000 : e.word(img::kMegabytes);
    }
    *location = e.dword(img::kLocation);
    *read = e.dword(img::kRead);
    *written = e.dword(img::kWritten);
    pcsim::sti();
    return status;
}
