/*
 * Sets and queries the video mode through BIOS interrupt 10h. One helper serves both getters,
 * since function 0Fh returns the mode in AL and the columns in AH.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"

namespace {
pcsim::Regs video_state() {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    return r;
}
}  // namespace

void cl_vmode_put(uint8_t mode) {
    pcsim::Regs r;
    r.set_ah(0x00);
    r.set_al(mode);
    pcsim::intr(0x10, r);
}

uint8_t cl_vmode_get() {
    return video_state().al();
}

int cl_vcolumns_get() {
    return video_state().ah();
}

// Function 0Fh reports no row count, so it follows from the mode.
int cl_vrows_get() {
    switch (cl_vmode_get()) {
        case 0x11:
        case 0x12:
            return 30;
        case 0x48:
            return 50;
        default:
            return 25;
    }
}
