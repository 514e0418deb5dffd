#pragma once
// The memory-map SRAM: one byte per 32 KB block of physical memory (8192 entries, 256 MB). Entry n
// is the even byte at E0000000h + n x 8000h while C00h bit 6 opens the window (else the window
// reads FFh); the rest of each 8000h stride drops writes and reads 00h.
//
//   bit 3  the block is write-protected: CPU writes, block moves and DMA to it are dropped
//   bit 4  the block is not cacheable
//   other bits are stored
//
// Power-on: 00h, and 98h for entries 24-31 (C0000h-FFFFFh). E0000h-FFFFFh are shadow RAM holding the
// ROM images, writable while bit 3 is clear; C0000h-DFFFFh stay open bus. Page kinds are per
// process: each applies the shared entries when it attaches.
//
// The cache model of timed reads lives here too: a read costs 40 ns when its block is cacheable,
// its 16-byte line was read since the last invalidation (8 KB of lines, direct-mapped, per process;
// a map write invalidates) and a cache is on; otherwise 320 ns.
//
// Faults in [faults]: map_stuck = { entry, bit, value }; map_alias_bit = k (a write to entry n also
// writes entry n + 2^k); map_protect_dead = true (bit 3 protects nothing); cache = "no_speedup"
// (no read is ever cached) or "map_bit_dead" (bit 4 is ignored).

#include <array>
#include <cstdint>
#include <functional>

#include "platform/devices/stuck_bit.hpp"
#include "platform/devices/sysboard_state.hpp"
#include "platform/machine/memory.hpp"

namespace pcsim {

class Machine;

inline constexpr uint32_t kMapWindowBase = 0xE0000000;
inline constexpr uint32_t kMapStride = 0x8000;
inline constexpr uint8_t kMapProtect = 0x08;
inline constexpr uint8_t kMapNoCache = 0x10;

inline constexpr uint32_t kCachedReadNs = 40;
inline constexpr uint32_t kUncachedReadNs = 320;

class MapSram : public MmioHandler {
  public:
    // `window_open` tells whether C00h bit 6 is set.
    MapSram(Machine& m, SystemBoardState* s, std::function<bool()> window_open);

    void power_on();
    void apply_page_kinds();  // this process's page kinds from the shared entries

    uint8_t entry(int n) const;
    static uint8_t power_on_entry(int n);
    void set_entry(int n, uint8_t v);

    uint8_t mmio_read(uint32_t phys) override;
    void mmio_write(uint32_t phys, uint8_t value) override;

    // Cost of one timed read at `phys` with the given caches on (the processor's, the board's).
    uint32_t timed_read_ns(uint32_t phys, bool internal_cache, bool external_cache);
    void invalidate_cache();

  private:
    bool governed(int n) const;
    void apply_kind(int n);

    static constexpr int kLines = 8192 / 16;
    Machine& m_;
    SystemBoardState* s_;
    std::function<bool()> window_open_;
    std::array<uint32_t, kLines> line_tag_{};  // line address + 1; 0 is empty
    std::array<uint8_t, kMapEntries / 8> governed_{};
    StuckBit stuck_;
    int stuck_entry_ = 0;
    int alias_bit_ = -1;
    bool protect_dead_ = false;
    bool no_speedup_ = false;
    bool cache_bit_dead_ = false;
};

}  // namespace pcsim
