/*
 * Key prompts that beep at other keys: Enter ends both, Escape also ends the verdict.
 */
#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "modules/vid_tst/vid_shared.hpp"

void enter_key_wait() {
    while (cl_kb_wait() != 0x0D) cl_beep();
}

int vid_verdict() {
    for (;;) {
        int key = cl_kb_wait();
        if (key == 0x0D) return 1;
        if (key == 0x1B) return 0;
        cl_beep();
    }
}
