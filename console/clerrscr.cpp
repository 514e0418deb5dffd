/*
 * Fills and frames the screen in the error colour, centres the message and the F2 prompt, then
 * beeps and waits until F2 comes.
 */
#include "console/clerrscr.hpp"

#include "console/clcolor.hpp"
#include "console/clkb.hpp"
#include "console/clmsg.hpp"
#include "console/clsound.hpp"
#include "console/clvideo.hpp"

namespace {
constexpr int kScanF2 = 0x3C;
}

void cl_error_screen(const char* message) {
    cl_vid_begin();
    uint8_t colour = cl_err_color_get();
    cl_scr_fill(colour);
    cl_border(colour);
    cl_str_ctr(message, colour, 11);
    cl_str_ctr(cl_msg_set()[kClMsgF2Continue], colour, 13);
    for (;;) {
        cl_beep();
        // F2 reads as 0 and then 3Ch. The second read happens only after a 0, and it also uses up
        // the scan code of other extended keys, so F1 costs one beep and not two.
        if (cl_kb_wait() == 0 && cl_kb_read() == kScanF2) return;
    }
}
