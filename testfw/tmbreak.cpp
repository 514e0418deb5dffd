#include "console/cldos.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtypes.hpp"
#include "window/clfatal.hpp"

void tm_break_handler() {
    tm_vector_put(0x23, tm_break_ignore_address());
    pcsim::sti();
    tm_cleanup_hook_run();
    pcsim::Regs r;
    r.set_ax(0x0003);
    pcsim::intr(0x10, r);
    cl_dos_exit(kTmExitBreak);
}

pcsim::FarPtr tm_break_handler_address() {
    pcsim::FarPtr& stub = testfw_state().break_stub;
    if (stub.is_null())
        stub = pcsim::machine().make_stub([](pcsim::Regs&, const pcsim::Chain&) { tm_break_handler(); });
    return stub;
}

// Returns with carry clear: DOS resumes the call that saw the break.
pcsim::FarPtr tm_break_ignore_address() {
    pcsim::FarPtr& stub = testfw_state().break_ignore_stub;
    if (stub.is_null())
        stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) { r.set_cf(false); });
    return stub;
}
