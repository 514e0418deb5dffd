#include "window/clfatal.hpp"

#include <utility>

#include "console/cldos.hpp"
#include "console/clvideo.hpp"
#include "window/state.hpp"

void tm_cleanup_hook_set(tm_cleanup_fn hook) {
    window_process_state().cleanup_hook = hook;
}

void tm_cleanup_hook_run() {
    WindowProcessState& s = window_process_state();
    if (!s.cleanup_hook || s.cleanup_running) return;
    s.cleanup_running = true;
    s.cleanup_hook();
    s.cleanup_running = false;
    if (void (*end)() = std::exchange(s.end_after_cleanup, nullptr)) end();
}

bool tm_cleanup_hook_running() {
    return window_process_state().cleanup_running;
}

void tm_cleanup_hook_end_after(void (*end)()) {
    window_process_state().end_after_cleanup = end;
}

// A fatal error raised by the cleanup routine itself ends the program at once: the routine is not
// entered a second time.
void cl_fatal(const char* text) {
    cl_vid_end();
    cl_dos_print_line(text);
    tm_cleanup_hook_run();
    cl_dos_exit(1);
}
