/*
 * Chooses by the command line: no argument starts the interactive run, /V or /E in either letter
 * case prints and returns, and anything else prints the usage text with its own exit code. The
 * cleanup, fatal and break routines first call info_block_restore, which does nothing when the
 * table is not installed, so they can be reached at any stage.
 */
#include "apps/testhub/main.hpp"

#include <strings.h>

#include "apps/testhub/info_table.hpp"
#include "apps/testhub/options.hpp"
#include "apps/testhub/state.hpp"
#include "console/cldos.hpp"
#include "console/clvideo.hpp"
#include "testfw/tmbox.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clfatal.hpp"

void testhub_cleanup() {
    info_block_restore();
}

void testhub_fatal(const char* text) {
    info_block_restore();
    tm_error_box(text);
    cl_vmode_put(3);
    cl_dos_exit(kHubExitFatal);
}

void testhub_break_exit(int code) {
    info_block_restore();
    cl_vmode_put(3);
    cl_dos_exit(uint8_t(code));
}

int testhub_main(int argc, char** argv) {
    // Set first, since list_fatal reaches the program's cleanup through this hook.
    tm_cleanup_hook_set(testhub_cleanup);
    tm_vector_put(0x23, tm_break_handler_address());
    tm_vector_put(0x24, tm_critical_handler_address());
    if (argc == 1) {
        testhub_run();
        return kHubExitNormal;
    }
    if (argc == 2 && strcasecmp(argv[1], "/V") == 0) {
        tm_stdout("TESTHUB 2.01 12/17/90\n");
        return kHubExitNormal;
    }
    if (argc == 2 && strcasecmp(argv[1], "/E") == 0) {
        testhub_print_env();
        return kHubExitNormal;
    }
    tm_stdout(
        "TESTHUB /H    DISPLAY HELP INFORMATION.\n"
        "TESTHUB /V    DISPLAY VERSION INFORMATION.\n"
        "TESTHUB /E    DISPLAY ENVIRONMENT INFORMATION.\n"
        "TESTHUB       RUN INTERACTIVELY.\n");
    return kHubExitUsage;
}
