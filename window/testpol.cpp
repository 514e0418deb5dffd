// The test family's build: windows on rows 0-24 and columns 0-79, fatal errors through cl_fatal,
// boxes answered with Enter or Esc.
#include "console/clsound.hpp"
#include "window/clfatal.hpp"
#include "window/policy.hpp"

namespace {

int enter_or_esc() {
    for (;;) {
        cl_beep();
        int key = cl_kb_get();
        if (key == kKeyEnter) return 1;
        if (key == kKeyEsc) return 0;
    }
}

void esc_only() {
    for (;;) {
        cl_beep();
        if (cl_kb_get() == kKeyEsc) return;
    }
}

const WindowPolicy kTestPolicy = {24, 79, cl_fatal, enter_or_esc, esc_only, nullptr};

}  // namespace

const WindowPolicy& window_policy() {
    return kTestPolicy;
}
