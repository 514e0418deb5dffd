/*
 * Compares near text with far memory byte by byte, and so looks for an eight-letter name in the
 * BIOS segment.
 */
#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"

// A count of zero or less compares nothing and gives 1.
int cl_near_far_equal(const char* text, pcsim::FarPtr far, int count) {
    for (int i = 0; i < count; ++i) {
        if (uint8_t(text[i]) != pcsim::peekb(far + uint16_t(i))) return 0;
    }
    return 1;
}

int cl_kst_mach() {
    return cl_near_far_equal("KESTRANA", {0xF000, 0xC050}, 8);
}
