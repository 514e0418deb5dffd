#pragma once
// The framework's per-program state: the module record and what the framework keeps between
// calls. One record per program; every framework routine reaches it here.

#include <array>
#include <string>
#include <vector>

#include "platform/machine/far_ptr.hpp"
#include "testfw/tmtypes.hpp"

struct tm_editor_cache;

inline constexpr int kTmEnvSlots = 20;

struct TestFrameworkState {
    tm_module module;
    // tm_first_pass: set when an interactive run starts, cleared by the first call in cycle 1.
    bool first_pass_pending = false;
    // The strings handed to the environment by tm_env_put (cl_alloc'd), filled front to back.
    std::array<char*, kTmEnvSlots> env_slots{};
    // The framework's test-cycles parameter and the run's table with it in front.
    tm_number_value cycles_value{0, 32767, 1};
    std::string cycles_env;
    std::vector<tm_param> run_params;
    // Stubs of the framework's interrupt handlers (owned by this process, freed at its end).
    pcsim::FarPtr break_stub, break_ignore_stub, critical_stub;
};

TestFrameworkState& testfw_state();
// A fresh record (the kept environment strings freed): for a process that binds another machine,
// as tests do.
void testfw_state_reset();

inline tm_module& tm_mod() {
    return testfw_state().module;
}
