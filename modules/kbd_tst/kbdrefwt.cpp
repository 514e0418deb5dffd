#include "modules/kbd_tst/kbdrefwt.hpp"

#include "console/clmachid.hpp"

// The console library's toggle count is this wait.
void kbd_refresh_wait(uint16_t count) {
    cl_refresh_wait(count);
}
