#pragma once
// Helpers for the device tests: a second program on the same machine, run in a forked child.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/runtime/session.hpp"

namespace pcsim::testing {

struct ChildResult {
    bool exited = false;
    int code = -1;
};

// Opens the machine at `dir` in a forked child, runs `body` as the program "CHILD" there and ends it
// with body's result as exit code. The parent's view must be rescheduled afterwards.
inline ChildResult run_child_program(const std::string& dir, const std::function<int(Machine&)>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            SessionOptions o;
            o.machine_dir = dir;
            auto s = Session::open(o);
            Machine& m = s->machine();
            m.begin_process("CHILD");
            code = body(m);
            m.end_process(TermType::normal, uint8_t(code));
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Lets machine time run to `until` through the idle point of a busy wait.
inline void idle_until(Machine& m, uint64_t until) {
    while (m.now() < until) m.idle();
}

}  // namespace pcsim::testing
