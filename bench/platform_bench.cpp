// Costs of the platform's hot paths, on a throw-away machine; port access and intr in both clock
// modes (argument 0: virtual time, 1: real time).
#include <benchmark/benchmark.h>

#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

std::string clock_profile(const benchmark::State& state) {
    return state.range(0) ? std::string(Profile::default_text()) : testing::virtual_profile();
}

void BM_PortAccessSimpleDevice(benchmark::State& state) {
    testing::TestMachine tm(clock_profile(state));
    Machine& m = tm.m();
    for (auto _ : state) benchmark::DoNotOptimize(m.in8(0x21));
}
BENCHMARK(BM_PortAccessSimpleDevice)->ArgName("real")->Arg(0)->Arg(1);

void BM_IntrBuiltinHandler(benchmark::State& state) {
    testing::TestMachine tm(clock_profile(state));
    Machine& m = tm.m();
    Regs r;
    for (auto _ : state) {
        m.intr(0x11, r);
        benchmark::DoNotOptimize(r.eax);
    }
}
BENCHMARK(BM_IntrBuiltinHandler)->ArgName("real")->Arg(0)->Arg(1);

// One AH=09h call writing all 2000 cells of the 80x25 screen.
void BM_FullScreenThroughInt10Write(benchmark::State& state) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    for (auto _ : state) {
        Regs r;
        r.set_ah(0x02);
        r.set_bx(0);
        r.set_dx(0);
        m.intr(0x10, r);
        r.set_ax(0x0941);
        r.set_bx(0x001E);
        r.set_cx(80 * 25);
        m.intr(0x10, r);
    }
}
BENCHMARK(BM_FullScreenThroughInt10Write);

// Row by row: set the cursor, then 80 cells, 25 times.
void BM_FullScreenRowByRow(benchmark::State& state) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    for (auto _ : state) {
        for (uint8_t row = 0; row < 25; ++row) {
            Regs r;
            r.set_ah(0x02);
            r.set_bx(0);
            r.set_dh(row);
            r.set_dl(0);
            m.intr(0x10, r);
            r.set_ax(0x0941);
            r.set_bx(0x001E);
            r.set_cx(80);
            m.intr(0x10, r);
        }
    }
}
BENCHMARK(BM_FullScreenRowByRow);

}  // namespace
}  // namespace pcsim

BENCHMARK_MAIN();
