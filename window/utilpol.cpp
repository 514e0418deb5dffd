// The utilities' build: windows on rows 0-25 and columns 0-80, fatal errors on the console
// library's error screen, boxes answered with F2 or Esc.
#include "console/clerrscr.hpp"
#include "console/clkb.hpp"
#include "console/clmsg.hpp"
#include "console/clsound.hpp"
#include "window/clfatal.hpp"
#include "window/policy.hpp"
#include "window/utilwin.hpp"

namespace {

constexpr int kScanF2 = 0x3C;

void esc_only() {
    for (;;) {
        cl_beep();
        if (cl_kb_wait() == kKeyEsc) return;
    }
}

// The console library's own texts: "ERROR", "WARNING", "F2 = Continue, ESC = Quit", "ESC = Quit".
const char* box_text(BoxText which) {
    switch (which) {
        case BoxText::error_title:
            return cl_msg_set()[kClMsgError];
        case BoxText::warning_title:
            return cl_msg_set()[kClMsgWarning];
        case BoxText::continue_footer:
            return cl_msg_set()[kClMsgF2ContinueEscQuit];
        case BoxText::quit_footer:
            break;
    }
    return cl_msg_set()[kClMsgEscQuit];
}

const WindowPolicy kUtilPolicy = {25, 80, cl_abort, tm_f2_esc_wait, esc_only, box_text};

}  // namespace

int tm_f2_esc_wait() {
    for (;;) {
        cl_beep();
        int key = cl_kb_wait();
        if (key == kKeyEsc) return 0;
        if (key == 0 && cl_kb_read() == kScanF2) return 1;
    }
}

const WindowPolicy& window_policy() {
    return kUtilPolicy;
}
