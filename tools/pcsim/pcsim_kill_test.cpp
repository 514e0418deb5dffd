// A run dies with its command: kill -9 of pcsim run leaves no process of the run and the machine free.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/machine/shared_state.hpp"
#include "tools/pcsim/test_machine_dir.hpp"

extern char** environ;

namespace pcsim::tool {
namespace {

using testing::read_host_file;
using testing::ScratchMachine;
using testing::write_host_file;

// The host processes the machine's state lists as running or waiting.
std::vector<pid_t> run_processes(const std::string& state_path) {
    std::vector<pid_t> out;
    const std::string state = read_host_file(state_path);
    const size_t at = sizeof(StateHeader) + offsetof(CoreState, procs);
    if (state.size() < at + sizeof(ProcessTable)) return out;
    ProcessTable table;
    std::memcpy(&table, state.data() + at, sizeof table);
    for (const ProcessEntry& e : table.slot) {
        if ((e.state == uint8_t(ProcState::running) || e.state == uint8_t(ProcState::waiting)) &&
            e.host_pid > 0)
            out.push_back(e.host_pid);
    }
    return out;
}

// Alive and not a zombie waiting for whoever adopted it.
bool alive(pid_t pid) {
    const std::string stat = read_host_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
    const char state = stat[paren + 2];
    return state != 'Z' && state != 'X';
}

// Polls `done` for up to ten seconds: processes end and start in their own time.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PcsimRunKilled, KillingPcsimRunEndsEveryProcessOfTheRunAndFreesTheMachine) {
    ScratchMachine m;
    m.add_say_exit("SAYEXIT.EXE");
    write_host_file(m.file("diskettes/test/LOOP.BAT"),
                    "@ECHO OFF\r\n:AGAIN\r\nDIR B:\\ >NUL\r\nGOTO AGAIN\r\n");
    std::vector<std::string> args = {PCSIM_BINARY, "--machine",       m.dir(), "run",         "--keys",
                                     "",           "A:\\COMMAND.COM", "/C",    "B:\\LOOP.BAT"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pcsim = 0;
    ASSERT_EQ(posix_spawn(&pcsim, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    std::vector<pid_t> run;
    // pcsim's own child and COMMAND.COM are both listed once the batch file runs.
    ASSERT_TRUE(eventually([&] { return (run = run_processes(m.file("state"))).size() >= 2; }));
    ASSERT_EQ(::kill(pcsim, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pcsim, &status, 0), pcsim);
    for (pid_t p : run)
        EXPECT_TRUE(eventually([&] { return !alive(p); })) << "process " << p << " outlived the run";

    testing::SpawnResult next = m.pcsim({"run", "--keys", "", "B:\\SAYEXIT.EXE", "4"});
    EXPECT_EQ(next.exit_code, 4) << next.err;
}

}  // namespace
}  // namespace pcsim::tool
