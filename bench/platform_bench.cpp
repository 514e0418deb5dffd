// Costs of the platform's hot paths, on a throw-away machine; port access and intr in both clock
// modes (argument 0: virtual time, 1: real time).
#include <benchmark/benchmark.h>

#include "platform/bios/key_script_feed.hpp"
#include "platform/input/key_script.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/terminal/half_blocks.hpp"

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

// The machine runs headless with the key script; false (the benchmark skipped) when it does not
// parse.
bool load_headless_script(benchmark::State& state, Machine& m, const std::string& text) {
    input::KeyScriptParseResult p = input::parse_key_script(text, "bench");
    if (!p.ok()) {
        state.SkipWithError(p.error().c_str());
        return false;
    }
    input::load_into(key_script_store(m), p.script());
    m.core().run_flags |= kRunHeadless;
    return true;
}

// A read of the keyboard controller's status while a headless run's key script waits: the
// release bookkeeping (an idle controller's read counts toward the second of polls) included.
void BM_KbcStatusReadWithScript(benchmark::State& state) {
    testing::TestMachine tm(clock_profile(state));
    Machine& m = tm.m();
    if (!load_headless_script(state, m, "pause 360000s Enter")) return;
    for (auto _ : state) benchmark::DoNotOptimize(m.in8(0x64));
}
BENCHMARK(BM_KbcStatusReadWithScript)->ArgName("real")->Arg(0)->Arg(1);

// A program's wait for a key by polling the controller while the script's next item is a key:
// each empty read counts toward the second of polls that releases it, and the key is taken from
// port 60h as a program takes it.
void BM_KbcPollUntilKeyReleased(benchmark::State& state) {
    testing::TestMachine tm(clock_profile(state));
    Machine& m = tm.m();
    std::string script;
    for (size_t i = 0; i < input::kKeyScriptCapacity; ++i) script += "Enter ";
    if (!load_headless_script(state, m, script)) return;
    for (auto _ : state) {
        if (m.in8(0x64) & 0x01) benchmark::DoNotOptimize(m.in8(0x60));
    }
    state.counters["released"] = double(input::kKeyScriptCapacity - input::remaining(key_script_store(m)));
}
BENCHMARK(BM_KbcPollUntilKeyReleased)->ArgName("real")->Arg(0)->Arg(1);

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

// One cell as the console library writes it: the active page (AH=0Fh) and the cursor (AH=02h),
// the page again, then AH=09h for one cell.
void BM_CellThroughConsoleCalls(benchmark::State& state) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    uint8_t column = 0;
    for (auto _ : state) {
        Regs r;
        r.set_ah(0x0F);
        m.intr(0x10, r);
        r.set_ah(0x02);
        r.set_dh(4);
        r.set_dl(column++ % 80);
        m.intr(0x10, r);
        r.set_ah(0x0F);
        m.intr(0x10, r);
        r.set_ax(0x0941);
        r.set_bx(0x0007);
        r.set_cx(1);
        m.intr(0x10, r);
    }
}
BENCHMARK(BM_CellThroughConsoleCalls);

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

// A 640 x 480 frame of 16 colours with lines and a filled box, as half blocks on an 80 x 24 terminal
// (the terminal front-end's work for each graphics frame it draws).
void BM_HalfBlocks640x480(benchmark::State& state) {
    screen::IndexedFrame f;
    f.width = 640;
    f.height = 480;
    f.pixels.assign(640 * 480, 1);
    for (int i = 0; i < 256; ++i) f.colour[size_t(i)] = uint32_t(i * 0x010101);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (x % 37 == 0 || y % 29 == 0) f.pixels[size_t(y) * 640 + size_t(x)] = uint8_t(2 + (x + y) % 14);
            if (x > 200 && x < 400 && y > 100 && y < 300) f.pixels[size_t(y) * 640 + size_t(x)] = 9;
        }
    }
    const screen::TextScreenView no_text{nullptr, 0, 0, 0, 0, false, 0, 0, 16, false, false};
    for (auto _ : state) benchmark::DoNotOptimize(terminal::half_block_picture(f, no_text, 80, 24));
}
BENCHMARK(BM_HalfBlocks640x480)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pcsim

BENCHMARK_MAIN();
