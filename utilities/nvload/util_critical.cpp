/*
 * Asks the user what to do after a DOS critical error and hands the answer back to DOS. The INT
 * 24h stub unpacks the registers, the window function shows the device and the error, and the key
 * loop holds until Esc, F2 or F10 gives abort, retry or fail.
 */
#include <cstdio>
#include <string>

#include "console/clcolor.hpp"
#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"
#include "utilities/nvload/critical_texts.hpp"
#include "utilities/nvload/util_build.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

constexpr uint8_t kCharDevice = 0x80;
constexpr int kScanF2 = 0x3C;
constexpr int kScanF10 = 0x44;
constexpr int kRetry = 1, kAbort = 2, kFail = 3;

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

int answer_key() {
    for (;;) {
        cl_beep();
        int key = cl_kb_wait();
        if (key == kKeyEsc) return kAbort;
        // A zero from the first read announces an extended key whose scan code comes with the next
        // read: F2 gives 0, then 3Ch, so retry. Other keys beep again.
        if (key != 0) continue;
        int scan = cl_kb_read();
        if (scan == kScanF2) return kRetry;
        if (scan == kScanF10) return kFail;
    }
}

}  // namespace

int tm_critical_window_f2(uint8_t device_code, uint8_t error_code, pcsim::FarPtr device_header) {
    const char* const* text = cl_msg_get(kCriticalTextTable);
    uint8_t attr = cl_err_color_get();
    cl_win* w = cl_win_open(15, 22, 10, 69, attr);
    cl_win_str_ctr(w, text[kCritTitle], attr, 1);
    char line[80];
    // With bit 7 clear the low bits are a drive number from 0, so 02h shows as C.
    if (device_code & kCharDevice)
        std::snprintf(line, sizeof line, text[kCritDevice], device_name(device_header).c_str());
    else
        std::snprintf(line, sizeof line, text[kCritDrive], char('A' + (device_code & 0x7F)));
    cl_win_str_ctr(w, line, attr, 3);
    // A code beyond the table leaves row 4 blank instead of indexing past the texts.
    if (error_code < kCritErrorCodes) cl_win_str_ctr(w, text[kCritFirstError + error_code], attr, 4);
    cl_win_str_ctr(w, text[kCritKeys], attr, 5);
    int answer = answer_key();
    cl_win_close(w);
    if (answer == kAbort) cl_vmode_put(3);
    return answer;
}

// INT 24h: AH bit 7 and AL the device, DI the error code, BP:SI the device header; the answer in AL.
pcsim::FarPtr tm_critical_f2_handler() {
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
            // DOS gets its registers back unchanged except for AL, whatever the window code did
            // meanwhile.
            const pcsim::Regs kept = r;
            pcsim::sti();
            int action = tm_critical_window_f2(uint8_t((kept.ah() & kCharDevice) | (kept.al() & 0x7F)),
                                               uint8_t(kept.di()), pcsim::FarPtr{kept.bp(), kept.si()});
            pcsim::cli();
            r = kept;
            r.set_al(uint8_t(action));
        });
    }
    return stub;
}
