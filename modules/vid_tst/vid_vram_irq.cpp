// The video-memory subtest, the video-interrupt subtest and the frame-rate measurement with its
// two methods: counting vertical-retrace interrupts (82C451) and timing one frame (82C452).

#include "console/clvideo.hpp"
#include "modules/vid_tst/vid_rate.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

using pcsim::FarPtr;
using pcsim::inb;
using pcsim::outb;

namespace {

// Tests the 64 KB window of video memory plane by plane, and measures the frame rate in two modes
// against the expected values. vid_irq_test sets a mode and calls vid_frame_rate, which on the
// 82C452 times one frame with the system timer and otherwise counts a second of interrupts through
// a handler on IRQ 2. The handler and the measurement share the module's frame counter and the
// saved vector in hook(). Hooking has to come before enabling the interrupt, and disabling before
// unhooking.
constexpr uint16_t kSegA000 = 0xA000;
// Two bytes each, so 2 * k runs from 0 to FFFEh and covers the segment without wrapping.
constexpr int kWords = 32768;
constexpr uint32_t kPollLimit = 65536;

struct irq2_hook {
    // The vector found on hooking: the handler passes foreign interrupts to it, and unhooking puts
    // it back.
    FarPtr saved;
    FarPtr stub;
};

irq2_hook& hook() {
    static irq2_hook h;
    return h;
}

void blank_notice() {
    vid_screen_save();
    cl_vid_end();
    cl_str_ctr(vid_msg_text(kVmBlankNotice), 0x07, 12);
    cl_delay(2000);
}

uint16_t pattern(int pass, int k) {
    // The second pass writes the complement, so each bit is tried as 0 and as 1: word 5 is 0005h,
    // then FFFAh.
    return pass == 0 ? uint16_t(k) : uint16_t(~k);
}

void crtc11_write(uint16_t base, uint8_t v) {
    outb(base, 0x11);
    outb(uint16_t(base + 1), v);
}

uint8_t crtc11_read(uint16_t base) {
    outb(base, 0x11);
    return inb(uint16_t(base + 1));
}

void vid_irq2_handler(pcsim::Regs& r, const pcsim::Chain&) {
    pcsim::sti();
    // Bit 7 of input status 0 is set while the CRT controller's interrupt is pending.
    if (!(inb(0x3C2) & 0x80)) {
        // Not the CRT controller's: the handler that was there before.
        pcsim::cli();
        pcsim::machine().call_far(hook().saved, r);
        return;
    }
    const uint16_t base = vid_crtc_base();
    // The interrupted code may have just selected a CRT register, so its index is put back at the
    // end.
    uint8_t index = inb(base);
    uint8_t v = crtc11_read(base);
    // Bit 5 set turns the interrupt off, and bit 4 at 0 clears the pending one.
    crtc11_write(base, uint8_t((v | 0x20) & ~0x10));  // disabled and cleared
    pcsim::cli();
    // Ends the interrupt at the controller, which would otherwise hold back further ones.
    outb(0x20, 0x20);
    pcsim::sti();
    ++vid().frame_counter;
    pcsim::cli();
    crtc11_write(base, uint8_t((v & ~0x20) | 0x10));  // enabled again
    outb(base, index);
}

// Waits until the input status 1 bits masked by `bit` read `set`; false after the poll limit.
bool status_wait(uint16_t port, uint8_t bit, bool set) {
    for (uint32_t i = 0; i < kPollLimit; ++i) {
        if (((inb(port) & bit) != 0) == set) return true;
        pcsim::counted_poll_round();
    }
    return false;
}

}  // namespace

int vid_vram_test() {
    blank_notice();
    vid_mode_set(0x10);
    vid_screen_off();
    int result = 1;
    std::string text;
    for (int pass = 0; pass < 2 && result; ++pass) {
        // The CPU's writes go to all four planes at once; reading is by one plane at a time,
        // chosen below in graphics register 4.
        for (int k = 0; k < kWords; ++k) pcsim::pokew({kSegA000, uint16_t(2 * k)}, pattern(pass, k));
        for (uint8_t plane = 0; plane < 4 && result; ++plane) {
            outb(0x3CE, 0x04);
            outb(0x3CF, plane);
            for (int k = 0; k < kWords; ++k) {
                if (pcsim::peekw({kSegA000, uint16_t(2 * k)}) != pattern(pass, k)) {
                    result = 0;
                    // Kept until the text screen is back; the offset is that of the first wrong
                    // word.
                    text = tm_format(vid_msg_text(kVmVramError), unsigned(kSegA000), unsigned(2 * k));
                    break;
                }
            }
        }
    }
    outb(0x3CE, 0x04);
    outb(0x3CF, 0x00);
    for (int k = 0; k < kWords; ++k) pcsim::pokew({kSegA000, uint16_t(2 * k)}, 0);
    vid_screen_restore();
    if (!result) tm_report_error(text.c_str(), 8, 1);
    return result;
}

int vid_irq_test() {
    static constexpr struct {
        uint8_t mode;
        int rate;
    } kRates[] = {{0x12, 60}, {0x03, 70}};
    blank_notice();
    int result = 1;
    for (const auto& e : kRates) {
        // A failure in the first mode skips the second.
        if (!result) break;
        vid_mode_set(e.mode);
        // One frame a second either way is accepted, 59 to 61 for mode 12h; 0 means no interrupt
        // or a time-out.
        int rate = vid_frame_rate();
        if (rate == 0) {
            result = 0;
            vid_screen_restore();
            tm_report_error(vid_msg_text(kVmNoInterrupt), 9, 1);
        } else if (rate > e.rate + 1 || rate < e.rate - 1) {
            result = 0;
            std::string text = tm_format(vid_msg_text(kVmFrameRate), rate, e.rate);
            vid_screen_restore();
            tm_report_error(text.c_str(), 10, 1);
        }
    }
    vid_screen_restore();
    return result;
}

int vid_frame_rate() {
    vid().frame_counter = 0;
    tm_vector_put(0x23, tm_break_ignore_address());
    int rate = 0;
    if (vid().cfg.ct452) {
        rate = vid_rate_of_ticks(vid_frame_ticks());
    } else {
        vid_irq2_hook();
        vid_vint_enable();
        // Counting for one second makes the count itself the rate.
        cl_delay(1000);
        vid_vint_disable();
        vid_irq2_unhook();
        rate = vid().frame_counter;
    }
    tm_vector_put(0x23, tm_break_handler_address());
    return rate;
}

uint16_t vid_crtc_base() {
    // Bit 0 of the miscellaneous output register says where the CRT ports are.
    return (inb(0x3CC) & 0x01) ? 0x3D4 : 0x3B4;
}

uint16_t vid_pit_read() {
    // Latches counter 0, so the two bytes, low one first, belong to the same moment.
    outb(0x43, 0x00);
    uint8_t lo = inb(0x40);
    uint8_t hi = inb(0x40);
    return uint16_t(hi << 8 | lo);
}

uint16_t vid_frame_ticks() {
    const uint16_t status = uint16_t(vid_crtc_base() + 6);
    // Mode 3 with a count of 0, meaning 65536. It falls by two each clock, so a frame at 60 Hz
    // takes about 39800 counts and fits in 16 bits.
    outb(0x43, 0x36);
    outb(0x40, 0x00);
    outb(0x40, 0x00);
    if (!status_wait(status, 0x01, false) || !status_wait(status, 0x01, true)) return 0;
    // Waits out a retrace already under way, so that timing starts at an edge.
    if (!status_wait(status, 0x08, false)) return 0;
    // An interrupt between an edge and its timer reading would distort the count.
    pcsim::cli();
    bool ok = status_wait(status, 0x08, true);
    uint16_t first = ok ? vid_pit_read() : 0;
    ok = ok && status_wait(status, 0x08, false) && status_wait(status, 0x08, true);
    uint16_t second = ok ? vid_pit_read() : 0;
    pcsim::sti();
    // The counter runs down, and 16-bit arithmetic absorbs one wrap: 1000 - 26870 gives 39666.
    return ok ? uint16_t(first - second) : 0;
}

void vid_irq2_hook() {
    pcsim::Machine& m = pcsim::machine();
    // Vector 0Ah is IRQ 2; the old one is saved before the handler can need it.
    hook().saved = pcsim::doscall::get_vector(0x0A);
    hook().stub = m.make_stub(vid_irq2_handler, hook().saved);
    pcsim::doscall::set_vector(0x0A, hook().stub);
}

void vid_irq2_unhook() {
    // The vector is put back first, so it never points at a freed stub.
    pcsim::doscall::set_vector(0x0A, hook().saved);
    pcsim::machine().free_stub(hook().stub);
    hook().stub = {};
}

void vid_vint_enable() {
    // The caller's interrupt flag comes back with popf, whichever way it was set.
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    outb(0x21, uint8_t(inb(0x21) & ~0x04));
    const uint16_t base = vid_crtc_base();
    uint8_t v = crtc11_read(base);
    // Bit 4 at 0 drops any old request; the next write sets it, so the first interrupt counted is
    // a new one.
    crtc11_write(base, uint8_t(v & ~0x30));
    crtc11_write(base, uint8_t((v & ~0x30) | 0x10));
    pcsim::popf(flags);
}

void vid_vint_disable() {
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    const uint16_t base = vid_crtc_base();
    crtc11_write(base, uint8_t(crtc11_read(base) | 0x20));
    pcsim::popf(flags);
}
