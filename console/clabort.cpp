/*
 * The fatal exit: cl_error_screen blocks until F2, so the message has been on view before
 * cl_vid_end and the exit.
 */
#include "console/cldos.hpp"
#include "console/clerrscr.hpp"
#include "console/clvideo.hpp"

void cl_abort(const char* message) {
    cl_error_screen(message);
    cl_vid_end();
    cl_dos_exit(1);
}
