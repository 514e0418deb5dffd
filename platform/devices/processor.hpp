#pragma once
// Processor instructions that programs execute and that reach more than the register set: control
// register 0, the cache instructions, timed memory reads (the cache model of the system board), the
// x87, and the register file of the processor checks. Each acts on the machine this process runs on.

#include <cstdint>

#include "platform/devices/cpu_registers.hpp"
#include "platform/machine/far_ptr.hpp"

namespace pcsim {

class X87;

inline constexpr uint32_t kCr0EmulateCoprocessor = 1u << 2;
inline constexpr uint32_t kCr0NumericError = 1u << 5;
inline constexpr uint32_t kCr0NotWriteThrough = 1u << 29;
inline constexpr uint32_t kCr0CacheDisable = 1u << 30;

namespace cpu {

uint32_t cr0();
void set_cr0(uint32_t v);  // CD, NW, NE and EM take effect; PE switches protected mode; PG ends the program
void invd();
void wbinvd();
// Reads `count` items of `width` bytes (1, 2 or 4) from `at` onwards, as a loop of MOVs does, and
// spends the time the cache model gives them; returns the last item read.
uint32_t timed_reads(FarPtr at, uint32_t count, int width);
// The coprocessor (present or not: without one its stores write nothing).
X87& fpu();
// A fresh register file of the processor checks.
CpuRegisters registers();

}  // namespace cpu

}  // namespace pcsim
