// The test manager's module scan (every *_TST.EXE started with /M and reaped) beside starting and
// reaping as many trivial static Linux programs: compare BM_TesthubScan/N with
// BM_TrivialStaticPrograms/N. A scan run also starts and ends the test manager itself.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/dos/exec.hpp"
#include "testfw/tests/test_support.hpp"

extern char** environ;

namespace {

void BM_TesthubScan(benchmark::State& state) {
    tfwtest::DosMachine dm;
    const int modules = int(state.range(0));
    std::filesystem::copy_file(TESTHUB_PROGRAM, dm.drive_b() + "/TESTHUB.EXE",
                               std::filesystem::copy_options::overwrite_existing);
    for (int i = 0; i < modules; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "/M%02d_TST.EXE", i);
        std::filesystem::copy_file(FIXTURE_MODULE, dm.drive_b() + name);
    }
    tfwtest::set_env(dm.m(), "FIX_DEVICES", "1");
    for (auto _ : state) {
        // Title, English, "Test Computer" (the scan), then out through every menu.
        tfwtest::keys(dm.m(), "Enter Enter Enter Esc Esc Esc Esc");
        pcsim::dos::ExecResult r = pcsim::dos::exec(dm.m(), "B:\\TESTHUB.EXE", {});
        if (!r.started() || r.exit_code != 0) {
            state.SkipWithError("the test manager did not end normally");
            break;
        }
    }
}
BENCHMARK(BM_TesthubScan)->Arg(1)->Arg(10)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TrivialStaticPrograms(benchmark::State& state) {
    const int programs = int(state.range(0));
    char* argv[] = {const_cast<char*>(TRIVIAL_PROGRAM), nullptr};
    for (auto _ : state) {
        for (int i = 0; i < programs; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, TRIVIAL_PROGRAM, nullptr, nullptr, argv, environ) != 0) {
                state.SkipWithError("cannot start the trivial program");
                return;
            }
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
}
BENCHMARK(BM_TrivialStaticPrograms)->Arg(1)->Arg(10)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
