#pragma once
// The monitor kind and the error colour.

#include <cstdint>

// 1 when the BIOS reports a monochrome monitor (0040:0089 bit 2), else 0.
int cl_mono_monitor();
// 70h on a monochrome monitor, 47h otherwise.
uint8_t cl_err_color_get();
