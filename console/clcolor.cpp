/*
 * The error colour follows the BIOS monitor bit, read afresh at each call: black on grey for
 * monochrome, else grey on red.
 */
#include "console/clcolor.hpp"

#include "platform/machine/program_io.hpp"

int cl_mono_monitor() {
    return (pcsim::peekb({0x0040, 0x0089}) & 0x04) ? 1 : 0;
}

uint8_t cl_err_color_get() {
    return cl_mono_monitor() ? 0x70 : 0x47;
}
