// The diskettes the module asks for (the scratch diskette, the system diskette back, the
// write-protected and swapped ones) and the controller's ports it reads directly.

#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "modules/fdu_tst/fdu_tst.hpp"
#include "platform/machine/cpu_time.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

constexpr uint16_t kDor = 0x3F2, kMsr = 0x3F4, kData = 0x3F5, kDir = 0x3F7;
constexpr int kPolls = 500;
constexpr uint64_t kPollDelayRounds = 768;

// The motor of the test drive on, the controller out of reset, the drive selected, the DMA and
// interrupt gate off; interrupts stay off.
void motor_on_select() {
    pcsim::cli();
    pcsim::outb(kDor, fdu().test_drive == 0 ? 0x14 : 0x25);
}

// Waits for MSR bits 7-6 to read `want`; at the limit the timeout flag is set.
void wait_msr(uint8_t want) {
    for (int i = 0; i < kPolls; ++i) {
        if ((pcsim::inb(kMsr) & 0xC0) == want) return;
        pcsim::count_loop(kPollDelayRounds, pcsim::kCyclesCountedLoopStep);
    }
    fdu().timeout = true;
}

bool fdc_write_protected() {
    motor_on_select();
    wait_msr(0x80);
    pcsim::outb(kData, 0x04);
    wait_msr(0x80);
    pcsim::outb(kData, uint8_t(fdu().test_drive));
    wait_msr(0xC0);
    uint8_t st3 = pcsim::inb(kData);
    pcsim::sti();
    return st3 & 0x40;
}

void reset_and_read_boot() {
    fdu_int13(0x00, 0, 0, 0, 0);
    fdu_int13(0x02, 1, 0, 1, 0);
}

// A report that allows continuation: false when the operator or the policy stops.
bool report(int message, uint16_t number) {
    return tm_report_error(fdu_msg(message), number, 1) != 0;
}

bool disk_write_protected() {
    fdu_int13(0x04, 1, 0, 1, 0);
    fdu_int13(0x04, 1, 0, 1, 0);
    return fdu_int13(0x03, 1, 0, 1, 0) == 0x03;
}

}  // namespace

void fdu_prompt(const char* text) {
    uint8_t attr = cl_norm_color_get();
    cl_win* w = cl_win_open(19, 24, 10, 69, attr);
    cl_win_str_ctr(w, text, attr, 2);
    cl_win_str_ctr(w, fdu_msg(57), attr, 4);
    cl_beep();
    cl_kb_get();
    cl_win_close(w);
}

int fdu_scratch_prompt() {
    FduState& s = fdu();
    bool ask = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (ask) {
            const char* lines[2] = {fdu_msg(55), fdu_msg(s.test_drive == 0 ? 53 : 54)};
            if (!tm_warning_ask_lines(lines, 2)) {
                fdu_close_window();
                fdu_user_disk_back();
                tm_exit(2);
            }
        }
        ask = true;
        if (!fdu_scratch_usable(fdu_boot_read(), s.test_drive == s.program_drive)) continue;
        if (!disk_write_protected()) return 1;
        if (!tm_warning_ask(fdu_msg(56))) {
            fdu_close_window();
            fdu_user_disk_back();
            tm_exit(1);
        }
        ask = false;
    }
    return 0;
}

void fdu_user_disk_back() {
    FduState& s = fdu();
    if (!s.track.seg || s.test_drive != s.program_drive) return;
    while (!fdu_is_system_disk(fdu_boot_read())) fdu_prompt(fdu_msg(69));
}

int fdu_write_protect() {
    FduState& s = fdu();
    s.timeout = false;
    bool failed = false;
    if (!tm_warning_ask(fdu_msg(67))) return 2;
    if (!fdc_write_protected() && !s.timeout) {
        if (!report(11, 26)) return 0;
        failed = true;
    }
    if (!tm_warning_ask(fdu_msg(68))) return 2;
    if (fdc_write_protected() && !s.timeout) {
        if (!report(13, 27)) return 0;
        failed = true;
    }
    if (s.timeout) {
        if (!report(12, 28)) return 0;
        failed = true;
    }
    if (!tm_warning_ask(fdu_msg(70))) return 2;
    fdu_int13(0x00, 0, 0, 0, 0);
    bool read = fdu_read_boot() == 0;  // a swap shows as 06h once, as in the set-up
    return !failed && read ? 1 : 0;
}

int fdu_disk_change() {
    bool failed = false;
    if (!tm_warning_ask(fdu_msg(73))) return 2;
    motor_on_select();
    uint8_t dir = pcsim::inb(kDir);
    pcsim::sti();
    if (!(dir & 0x80)) {
        if (!report(10, 29)) return 0;
        failed = true;
    }
    motor_on_select();
    pcsim::sti();
    reset_and_read_boot();
    if (pcsim::inb(kDir) & 0x80) {
        if (!report(10, 29)) return 0;
        failed = true;
    }
    return failed ? 0 : 1;
}
