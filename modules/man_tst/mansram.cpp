// SRAM and CACHE: the memory-map SRAM's entries and write protection, the cache's speed-up and the
// map's non-cacheable bit.

#include <vector>

#include "console/clcmos.hpp"
#include "modules/man_tst/dosblock.hpp"
#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/devices/processor.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clfatal.hpp"

namespace {

// One map entry sits at every 32 KB step, and entry 14 stands for the block at 14 * 8000h =
// 70000h.
constexpr uint32_t kMapBase = 0xE0000000;
constexpr uint32_t kMapStride = 0x8000;
// Testing starts at entry 32, which is 100000h, so the first megabyte, where the program runs,
// keeps its mapping during the walk.
constexpr int kFirstTested = 32, kEntries = 8192;
constexpr int kCacheEntry = 14;  // the block at 70000h
constexpr uint16_t kCacheSeg = 0x7000;

// A word buffer of the module in conventional memory for the two-byte moves.
uint32_t word_buffer() {
    // Allocated once and reused; 0 means not yet.
    static uint16_t seg = 0;
    if (seg == 0) {
        seg = dos_block_or_die(1);
    }
    return uint32_t(seg) * 16;
}

// Entry 14 is at E0070000h and the last one, 8191, at EFFF8000h.
uint32_t entry_address(int n) {
    return kMapBase + uint32_t(n) * kMapStride;
}

// The address is beyond real-mode reach, so the BIOS moves a word to the buffer; only its low byte
// is the entry.
uint8_t map_read(int n) {
    uint32_t buf = word_buffer();
    ext_block_move(entry_address(n), buf, 1);
    return pcsim::peekb({uint16_t(buf >> 4), 0});
}

void map_write(int n, uint16_t v) {
    uint32_t buf = word_buffer();
    pcsim::pokew({uint16_t(buf >> 4), 0}, v);
    ext_block_move(buf, entry_address(n), 1);
}

void c00_write(uint8_t v) {
    pcsim::outb(0xC00, v);
}

struct CacheTimes {
    uint32_t t1, t2;
};

// The timer counts down from 0, taken as 65536, so the negated count is the time used: F000h gives
// 1000h. Mode 3 steps by two, so results are only good for comparing with each other.
uint16_t timer0_elapsed() {
    pcsim::outb(0x43, 0x00);
    uint8_t low = pcsim::inb(0x40);
    uint8_t high = pcsim::inb(0x40);
    return uint16_t(-(low | high << 8));
}

void timer0_start() {
    pcsim::outb(0x43, 0x36);
    pcsim::outb(0x40, 0x00);
    pcsim::outb(0x40, 0x00);
}

void man_cache_select(int flag) {
    uint8_t c01 = pcsim::inb(0xC01);
    pcsim::outb(0xC01, flag ? uint8_t((c01 & 0x7F) | 0x10) : uint8_t(c01 & 0x6F));
}

// Times the same reads twice, first with bit 4 of C01h set, then with it clear. Returns with
// interrupts on, whatever the caller had.
CacheTimes man_cache_timing(bool cache_on) {
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    uint32_t cr0 = pcsim::cpu::cr0();
    uint32_t bits = pcsim::kCr0CacheDisable | pcsim::kCr0NotWriteThrough;
    pcsim::cpu::set_cr0(cache_on ? cr0 & ~bits : cr0 | bits);
    man_cache_select(1);
    timer0_start();
    pcsim::cpu::timed_reads({kCacheSeg, 0}, 2048, 1);
    uint32_t t1 = timer0_elapsed();
    man_cache_select(0);
    // An untimed run first, so the second timing can find the data already cached.
    pcsim::cpu::timed_reads({kCacheSeg, 0}, 2048, 4);
    timer0_start();
    pcsim::cpu::timed_reads({kCacheSeg, 0}, 2048, 1);
    uint32_t t2 = timer0_elapsed();
    pcsim::popf(flags);
    pcsim::sti();
    // The first time is cut by an eighth, which builds in the required gain: 8000 becomes 7000,
    // and t2 must not exceed that.
    return {t1 - t1 / 8, t2};
}

}  // namespace

int man_sram() {
    uint8_t c00 = uint8_t(pcsim::inb(0xC00) & 0x7F);
    // Bit 6 of C00h is set around the map accesses and cleared by restore.
    c00_write(uint8_t(c00 | 0x40));
    std::vector<uint8_t> saved(kEntries);
    for (int n = kFirstTested; n < kEntries; ++n) saved[size_t(n)] = map_read(n);
    // Clearing the whole range before the walk exposes address faults: a write that also lands on
    // a later entry makes that entry read nonzero when its turn comes.
    for (int n = kFirstTested; n < kEntries; ++n) map_write(n, 0x0000);
    auto restore = [&] {
        for (int n = kFirstTested; n < kEntries; ++n) map_write(n, saved[size_t(n)]);
        c00_write(uint8_t(c00 & ~0x40));
    };
    for (int n = kFirstTested; n < kEntries; ++n) {
        uint8_t expected = 0x00, got = map_read(n);
        if (got == expected) {
            // Only the low byte is kept, so entry 300 (12Ch) expects 2Ch.
            map_write(n, uint16_t(n));
            expected = uint8_t(n);
            got = map_read(n);
        }
        if (got == expected) {
            map_write(n, 0xFFFF);
            expected = 0xFF;
            got = map_read(n);
        }
        // got and expected come from the first of the three steps that failed, since later steps
        // are skipped.
        if (got != expected) {
            restore();
            man_report(20, tm_format(man_msg(kMsgSramData), got, expected, n));
            return kTmSubtestFailed;
        }
    }
    restore();

    // Write protection of block 0, probed at 0000:0406.
    const pcsim::FarPtr probe{0x0000, 0x0406};
    c00_write(uint8_t(c00 | 0x40));
    // Block 0 holds the interrupt vectors and BIOS data, so no handler may run while writes there
    // are being blocked.
    pcsim::cli();
    uint8_t entry0 = map_read(0);
    map_write(0, uint16_t(entry0 | 0x98));
    uint16_t old = pcsim::peekw(probe);
    uint16_t pattern = old == 0xA755 ? 0xAA55 : 0xA755;
    pcsim::pokew(probe, pattern);
    uint16_t back = pcsim::peekw(probe);
    // Mapping and C00h are back before the verdict. If the pattern got through, the old word is
    // written again, which works only with the protection lifted.
    map_write(0, entry0);
    c00_write(c00);
    pcsim::sti();
    if (back == pattern) {
        pcsim::pokew(probe, old);
        man_report(21, man_msg(kMsgWriteProtect));
        return kTmSubtestFailed;
    }
    return kTmSubtestPassed;
}

int man_cache() {
    bool cache_on = cl_cmos_get(0x37) != 0;
    pcsim::cli();
    uint8_t c00 = uint8_t(pcsim::inb(0xC00) & 0x7F);
    c00_write(uint8_t(c00 | 0x40));
    uint8_t kept = map_read(kCacheEntry);
    int error = 0;
    // Bit 4 of the entry is the non-cacheable bit: clear for the first timing, set for the second.
    map_write(kCacheEntry, uint8_t(kept & ~0x10));
    CacheTimes cached = man_cache_timing(cache_on);
    if (cached.t1 < cached.t2) {
        error = 28;
    } else {
        // Needed again, because man_cache_timing turned interrupts on.
        pcsim::cli();
        map_write(kCacheEntry, uint8_t(kept | 0x10));
        CacheTimes uncached = man_cache_timing(cache_on);
        // The cacheable run must take at most about 90 percent of the other: 5000 sets a limit of
        // 4500.
        if (cached.t2 > uncached.t2 - uncached.t2 / 10) error = 29;
    }
    map_write(kCacheEntry, kept);
    c00_write(c00);
    pcsim::sti();
    if (error == 0) return kTmSubtestPassed;
    man_report(error, man_msg(error == 28 ? kMsgCacheError : kMsgMapCache));
    return kTmSubtestFailed;
}
