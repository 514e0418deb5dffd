// The memory module's extended pattern pass on a 64 MB test machine (per 16 KB block: copy out, six
// patterns filled and compared, copy back), beside the host doing the same per block over a 63 MB
// buffer with memcpy, fills and memcmp, same patterns and order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/machine/protected_mode.hpp"
#include "platform/runtime/test_machine.hpp"

namespace {

constexpr uint32_t kBlock = 0x4000, kDwords = kBlock / 4, kExtended = 63u << 20;
constexpr std::array<uint32_t, 6> kPatterns = {0x00000000, 0xFEC8137F, 0x55555555,
                                               0xAAAAAAAA, 0xFFFFFFFF, 0x0137EC80};

void MachinePatternPass(benchmark::State& state) {
    pcsim::testing::TestMachine tm(
        pcsim::testing::virtual_profile("extended_kb = 15360", "extended_kb = 64512"));
    pcsim::Machine& m = tm.m();
    pcsim::MachineBinding bind(m);
    m.core().cpu.a20_fast = 1;
    // A flat data segment in ES and the save buffer at 30000h in FS, as the engine has them.
    for (uint32_t i = 0; i < 16; ++i) m.mem().write8(0x20000 + i, 0);
    const uint8_t flat[8] = {0xFF, 0xFF, 0, 0, 0, 0x93, 0x8F, 0};
    const uint8_t buffer[8] = {0xFF, 0x3F, 0, 0, 0x03, 0x93, 0, 0};
    for (uint32_t i = 0; i < 8; ++i) {
        m.mem().write8(0x20008 + i, flat[i]);
        m.mem().write8(0x20010 + i, buffer[i]);
    }
    m.mem().write16(0x20100, 0x17);
    m.mem().write32(0x20102, 0x20000);
    pcsim::cpu::lgdt({0x2010, 0});
    pcsim::write_cr0(m, m.core().cpu.cr0 | pcsim::kCr0ProtectionEnable);
    pcsim::cpu::load_seg(pcsim::Seg::es, 0x08);
    pcsim::cpu::load_seg(pcsim::Seg::fs, 0x10);
    for (auto _ : state) {
        for (uint32_t a = 0x100000; a < 0x100000 + kExtended; a += kBlock) {
            pcsim::cpu::copy32(pcsim::Seg::fs, 0, pcsim::Seg::es, a, kDwords);
            for (uint32_t p : kPatterns) {
                pcsim::cpu::fill32(pcsim::Seg::es, a, kDwords, p);
                benchmark::DoNotOptimize(pcsim::cpu::compare32(pcsim::Seg::es, a, kDwords, p));
            }
            pcsim::cpu::copy32(pcsim::Seg::es, a, pcsim::Seg::fs, 0, kDwords);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kExtended);
    pcsim::write_cr0(m, m.core().cpu.cr0 & ~pcsim::kCr0ProtectionEnable);
}

void HostPatternPass(benchmark::State& state) {
    std::vector<uint32_t> memory(kExtended / 4, 0x12345678), save(kDwords);
    std::array<std::vector<uint32_t>, kPatterns.size()> expected;
    for (size_t p = 0; p < kPatterns.size(); ++p) expected[p].assign(kDwords, kPatterns[p]);
    for (auto _ : state) {
        for (size_t b = 0; b < memory.size(); b += kDwords) {
            uint32_t* block = memory.data() + b;
            std::memcpy(save.data(), block, kBlock);
            for (size_t p = 0; p < kPatterns.size(); ++p) {
                std::fill_n(block, kDwords, kPatterns[p]);
                benchmark::DoNotOptimize(std::memcmp(block, expected[p].data(), kBlock));
            }
            std::memcpy(block, save.data(), kBlock);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kExtended);
}

BENCHMARK(MachinePatternPass)->Unit(benchmark::kMillisecond);
BENCHMARK(HostPatternPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
