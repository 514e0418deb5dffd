// INT 1Bh (Ctrl-Break does nothing while the library runs) and INT 1Ch (the status popups' tick).
// The handlers are host callbacks through the machine's hooks; the timer handler chains on.

#include "cui/platform.hpp"
#include "cui/status.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

void cui_break_install() {
    ctx().break_hook =
        pcsim::machine().hook_vector(0x1B, [](pcsim::Regs&, const pcsim::Chain&) { pcsim::sti(); });
}

void cui_break_remove() {
    pcsim::machine().unhook(ctx().break_hook);
}

void cui_timer_hook() {
    Context& c = ctx();
    c.prev_timer = pcsim::machine().vector(0x1C);
    c.timer_hook = pcsim::machine().hook_vector(0x1C, [](pcsim::Regs& r, const pcsim::Chain& next) {
        pcsim::sti();
        status_tick();
        next(r);
    });
}

void cui_timer_unhook() {
    pcsim::machine().unhook(ctx().timer_hook);
}

}  // namespace cui
