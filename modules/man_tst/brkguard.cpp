// The break guard: INT 23h points at a handler that returns, so DOS resumes the call that saw
// Ctrl-Break; break_enable puts the handler in force before back.

#include <cstdio>

#include "console/cldos.hpp"
#include "modules/man_tst/manlib.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"

namespace {

struct BreakGuard {
    pcsim::FarPtr kept;
    pcsim::FarPtr ignore;
    bool active = false;
};

BreakGuard& guard() {
    static BreakGuard g;
    return g;
}

bool set_vector(uint8_t n, pcsim::FarPtr target) {
    pcsim::doscall::set_vector(n, target);
    return pcsim::doscall::get_vector(n) == target;
}

}  // namespace

void break_disable() {
    BreakGuard& g = guard();
    if (g.ignore.is_null())
        g.ignore = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) { r.set_cf(false); });
    pcsim::FarPtr current = pcsim::doscall::get_vector(0x23);
    if (!set_vector(0x23, g.ignore)) {
        cl_dos_print_line("disable failed");
        return;
    }
    if (!g.active) g.kept = current;
    g.active = true;
}

void break_enable() {
    BreakGuard& g = guard();
    if (!g.active) return;
    if (!set_vector(0x23, g.kept)) {
        cl_dos_print_line("enable failed");
        return;
    }
    g.active = false;
}
