#include "platform/machine/program_io.hpp"

#include <cstdio>
#include <cstdlib>

namespace pcsim {

namespace {
// The process's binding to its machine: the one piece of process-wide state outside the shared state.
Machine* g_bound = nullptr;
}  // namespace

Machine& machine() {
    if (!g_bound) {
        std::fprintf(stderr, "pcsim: no machine is bound to this program\n");
        std::abort();
    }
    return *g_bound;
}

bool has_machine() {
    return g_bound != nullptr;
}

MachineBinding::MachineBinding(Machine& m) : prev_(g_bound) {
    g_bound = &m;
}
MachineBinding::~MachineBinding() {
    g_bound = prev_;
}

}  // namespace pcsim
