#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "modules/vid_tst/vid_shared.hpp"

void enter_key_wait() {
    while (cl_kb_wait() != 0x0D) cl_beep();
}
