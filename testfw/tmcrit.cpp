/*
 * Shows a DOS critical error in a window and turns the user's key into the action code for DOS.
 * The interrupt stub is made on the first request for its address and kept in the framework's
 * state, so later requests get the same one. When it runs, it unpacks the registers, calls
 * tm_critical_window and passes the answer back in AL.
 */
#include <cstring>
#include <string>

#include "console/clcolor.hpp"
#include "console/clsound.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtext.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

constexpr uint8_t kCharDevice = 0x80;
constexpr uint8_t kWriteProtect = 0x00;
// INT 24h action codes: 1 makes DOS try the operation again, 3 makes it fail the call.
constexpr int kAnswerRetry = 1;
constexpr int kAnswerFail = 3;

// The 8-character name field of a device header (offset 0Ah), cut at its first blank.
std::string device_name(pcsim::FarPtr header) {
    std::string name;
    for (uint16_t i = 0; i < 8; ++i) {
        char c = char(pcsim::peekb(header + uint16_t(0x0A + i)));
        if (c == ' ' || c == '\0') break;
        name += c;
    }
    return name;
}

}  // namespace

int tm_critical_window(uint8_t device_code, uint8_t error_code, pcsim::FarPtr device_header) {
    uint8_t attr = cl_err_color_get();
    cl_win* w = cl_win_open(15, 22, 10, 69, attr);
    cl_win_str_ctr(w, tm_text(kTmError), attr, 1);
    // Bit 7 decides the wording, and the header is read only for a character device. For a disk
    // the low bits are the drive, so 2 gives "C".
    std::string what = (device_code & kCharDevice)
                           ? tm_format(tm_text(kTmDeviceError), device_name(device_header).c_str())
                           : tm_format(tm_text(kTmDiskError), char('A' + (device_code & 0x7F)));
    cl_win_str_ctr(w, what.c_str(), attr, 3);
    cl_win_str_ctr(w, tm_text(error_code == kWriteProtect ? kTmWriteProtected : kTmGeneralFailure), attr, 4);
    cl_win_str_ctr(w, tm_text(kTmRetryFail), attr, 5);
    int answer = 0;
    // Other keys leave the answer at 0, so the loop beeps and reads again.
    while (answer == 0) {
        cl_beep();
        int key = cl_kb_get();
        if (key == kKeyEnter) answer = kAnswerRetry;
        if (key == kKeyEsc) answer = kAnswerFail;
    }
    cl_win_close(w);
    return answer;
}

// INT 24h: AH bit 7 and AL the device, DI the error code, BP:SI the device header; the answer in AL.
pcsim::FarPtr tm_critical_handler_address() {
    pcsim::FarPtr& stub = testfw_state().critical_stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
            // Kept so that the caller gets back its registers unchanged except for AL.
            const pcsim::Regs kept = r;
            // Interrupts are let in while the window waits for a key, and shut off again before
            // the return.
            pcsim::sti();
            // AH 80h with AL 01h gives 81h, a character device; only the low byte of DI is used as
            // the error code.
            int action = tm_critical_window(uint8_t((kept.ah() & kCharDevice) | (kept.al() & 0x7F)),
                                            uint8_t(kept.di()), pcsim::FarPtr{kept.bp(), kept.si()});
            pcsim::cli();
            r = kept;
            r.set_al(uint8_t(action));
        });
    }
    return stub;
}
