#include "console/cldos.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtypes.hpp"
#include "window/clfatal.hpp"

namespace {

[[noreturn]] void end_as_break() {
    pcsim::Regs r;
    r.set_ax(0x0003);
    pcsim::intr(0x10, r);
    cl_dos_exit(kTmExitBreak);
}

}  // namespace

void tm_break_handler() {
    tm_vector_put(0x23, tm_break_ignore_address());
    pcsim::sti();
    // A break inside the cleanup routine (run by tm_exit or cl_fatal) lets it finish, so that
    // nothing it puts back is left half done; the program then ends as for a break.
    if (tm_cleanup_hook_running()) {
        tm_cleanup_hook_end_after(end_as_break);
        return;
    }
    tm_cleanup_hook_run();
    end_as_break();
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
