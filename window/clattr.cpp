/*
 * Chooses the normal text attribute by monitor and swaps an attribute's colours, so that 17h
 * becomes 71h.
 */
#include "console/clcolor.hpp"
#include "window/clcons.hpp"

uint8_t cl_norm_color_get() {
    return cl_mono_monitor() ? 0x07 : 0x17;
}

uint8_t cl_attr_swap(uint8_t attribute) {
    return uint8_t((attribute << 4) | (attribute >> 4));
}
