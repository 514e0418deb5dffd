/*
 * Carries out processor-level operations on the current machine. Cache effects go through the
 * system board: without one, an invalidation does nothing and timed reads cost a fixed time chosen
 * by the cache-disable bit.
 */
#include "platform/devices/processor.hpp"

#include "platform/devices/sysboard.hpp"
#include "platform/devices/x87.hpp"
#include "platform/machine/cpu_time.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/protected_mode.hpp"

namespace pcsim::cpu {

uint32_t cr0() {
    return machine().core().cpu.cr0;
}

void set_cr0(uint32_t v) {
    Machine& m = machine();
    uint32_t old = m.core().cpu.cr0;
    write_cr0(m, v);
    // The XOR leaves the changed bits, so the cache map is emptied when cache disable goes on or
    // off, not when a write leaves it alone.
    if ((old ^ v) & kCr0CacheDisable) invd();
}

void invd() {
    if (SystemBoard* b = machine().find_device<SystemBoard>()) b->map().invalidate_cache();
}

void wbinvd() {
    invd();
}

uint32_t timed_reads(FarPtr at, uint32_t count, int width) {
    Machine& m = machine();
    SystemBoard* board = m.find_device<SystemBoard>();
    bool internal = !(m.core().cpu.cr0 & kCr0CacheDisable);
    uint64_t ns = 0;
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t phys = m.mem().linear(at + uint16_t(i * width));
        last = 0;
        // The highest byte goes in first, so items are little-endian: 34h 12h reads as 1234h. Time
        // is charged once per item, by its first byte.
        for (int b = width - 1; b >= 0; --b) last = last << 8 | m.mem().read8(phys + uint32_t(b));
        ns += board ? board->timed_read_ns(phys) : (internal ? kCachedReadNs : kUncachedReadNs);
    }
    spend_time(m, ns);
    return last;
}

X87& fpu() {
    return *machine().find_device<X87>();
}

CpuRegisters registers() {
    return CpuRegisters(machine().profile());
}

}  // namespace pcsim::cpu
