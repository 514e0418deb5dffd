// The monitor module's screens: each subtest saves the text screen, shows its screen, takes the
// operator's answer (or shows it two seconds in a batch run) and puts mode 3 and the screen back.
#include <cstdint>

#include "apps/testhub/screen_save.hpp"
#include "console/clcmos.hpp"
#include "console/clvideo.hpp"
#include "graphics/gfx.hpp"
#include "modules/mon_tst/mon_tst.hpp"
#include "modules/vid_tst/vid_fills.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

namespace {

// Draws the seven monitor screens and collects the operator's verdict on each. A public mon_
// function passes its show function to framed(), which saves the text screen, runs it, restores
// the screen and returns mon().last_result. That field is the sole path for the verdict:
// mon_prompt() sets it for six screens and show_768() sets it itself.
constexpr int kWidth = 640;  // the graphics screens but 1024 x 768
constexpr int kHatchHeight = 200;

struct aspect {
    int16_t height;
    int16_t percent;
};
// The percentage is how much wider than high, in pixels, a circle must be on a 4:3 screen: 640 /
// 200 * 3 / 4 = 2.4, so 240, while 640 x 480 has square pixels and needs 100.
constexpr aspect kAspect[] = {{200, 240}, {350, 137}, {480, 100}};

int framed(void (*show)()) {
    saved_screen saved;
    screen_save(&saved);
    cl_delay(2000);
    show();
    // The text mode must be back before the saved screen is restored into it.
    cl_vid_begin();
    screen_restore(&saved);
    return mon().last_result;
}

// Page 0 of B800h, all 2048 words, with interrupts off.
void mon_page_fill(uint16_t word) {
    // AX = 0500h selects display page 0, so the memory filled below is the page on view.
    pcsim::Regs r;
    r.set_ax(0x0500);
    pcsim::intr(0x10, r);
    pcsim::cli();
    for (uint16_t i = 0; i < 2048; ++i) pcsim::pokew({0xB800, uint16_t(i * 2)}, word);
    pcsim::sti();
}

void mon_ellipse(gfx_fill how, int x, int y, int r) {
    gfx_videoconfig vc;
    gfx_config(&vc);
    // An unlisted height leaves the factor 0 and so a half-width of 0. For the hatch, r = 20 at
    // height 200 gives 20 * 240 / 100 = 48 pixels each way.
    int factor = 0;
    for (const aspect& a : kAspect) {
        if (a.height == vc.height) factor = a.percent;
    }
    if (vc.width == 320) factor = 120;
    const int hr = r * factor / 100;
    if (!gfx_ellipse(how, x - hr, y - r, x + hr, y + r))
        tm_stdout("The _ellipse function failed to draw an ellipse");
}

// The screen's edges, rows 0 to `last`.
void outline(uint8_t colour, int last) {
    mon_hline(0, kWidth - 1, 0, colour);
    mon_hline(0, kWidth - 1, last, colour);
    mon_vline(0, 0, last, colour);
    mon_vline(kWidth - 1, 0, last, colour);
}

void mon_border() {
    uint8_t colour = 1;
    int last = 199;
    switch (cl_vmode_get()) {
        case 0x0E:
            colour = 15;
            break;
        case 0x10:
            colour = 15, last = 349;
            break;
        case 0x12:
            colour = 15, last = 479;
            break;
        case 0x06:
            break;
        default:
            tm_stdout("\nmode not supported by g_border");
            break;
    }
    outline(colour, last);
}

void show_linearity() {
    cl_vid_begin();
    // 0748h is the letter H (48h) in attribute 07h, repeated over the page.
    mon_page_fill(0x0748);
    mon_prompt(mon().msg[kMonLinearity]);
}

void show_color() {
    cl_vid_begin();
    const uint16_t fills[] = {0x4000, 0x2000, 0x1000};
    const int texts[] = {kMonRed, kMonGreen, kMonBlue};
    for (int i = 0; i < 3; ++i) {
        mon_page_fill(fills[i]);
        // Stopping at the first rejected field keeps its verdict; the next prompt would overwrite
        // last_result.
        if (!mon_prompt(mon().msg[texts[i]])) return;
    }
}

void show_hatch() {
    gfx_mode_set(0x06);
    outline(1, kHatchHeight - 1);
    // Double lines start at 19, 79 and so on to 619, leaving 19 free pixels on either side. 60
    // columns against 25 rows is the ratio 2.4, so the cells look square, and the circle sits on
    // the middle crossing.
    for (int x = 19; x < kWidth; x += 60) {
        mon_vline(x, 1, kHatchHeight - 2, 1);
        mon_vline(x + 1, 1, kHatchHeight - 2, 1);
    }
    for (int y = 25; y < kHatchHeight - 24; y += 25) mon_hline(1, kWidth - 2, y, 1);
    gfx_color(7);
    mon_ellipse(kGfxBorder, 319, 100, 20);
    mon_prompt(mon().msg[kMonHatch]);
    cl_vid_begin();
}

void show_border(uint8_t mode, int text) {
    // The mode comes first because mon_border() reads it back to choose colour and last row.
    cl_vmode_put(mode);
    mon_border();
    mon_prompt(mon().msg[text]);
}

void show_768() {
    mon_state& s = mon();
    cl_vid_begin();
    const uint8_t attr = cl_norm_color_get();
    cl_scr_fill(attr);
    cl_border(attr);
    cl_str_ctr(s.msg[kMonTitle], attr, 3);
    cl_str_ctr(s.msg[kMon768], attr, 5);
    // The instructions are shown beforehand, as the 1024 x 768 screen carries no text.
    if (s.cfg.interactive) {
        const int rows = cl_vrows_get();
        cl_str_ctr(s.msg[kMonCorrect], attr, rows / 2);
        cl_str_ctr(s.msg[kMonIncorrect], attr, rows / 2 + 2);
        cl_str_ctr(s.msg[kMonShow], attr, rows - 3);
        enter_key_wait();
    } else {
        cl_delay(2000);
    }
    vid_flat_on();  // mon_flat_limits: never undone
    cl_vmode_put(0x72);
    const uint16_t control = uint16_t(s.cfg.board_base + 0x880);
    // The same flag guards setting the bit here and clearing it after the verdict, so a board that
    // was not switched is not touched.
    const bool board_bit = s.cfg.video_board && (cl_cmos_get(0x34) & 0x04);
    if (board_bit) pcsim::outb(control, uint8_t(pcsim::inb(control) | 0x04));
    vid_planar_setup();
    vid_planar_fill(0, 0, 1023, 0, 15);
    vid_planar_fill(0, 767, 1023, 767, 15);
    for (int y = 1; y <= 766; ++y) {
        vid_planar_fill(0, y, 0, y, 15);
        vid_planar_fill(1023, y, 1023, y, 15);
    }
    if (s.cfg.interactive) {
        s.last_result = vid_verdict();
    } else {
        cl_delay(2000);
        s.last_result = 1;
    }
    if (board_bit) pcsim::outb(control, uint8_t(pcsim::inb(control) & ~0x04));
    cl_vid_begin();
}

}  // namespace

int mon_linearity() {
    return framed(show_linearity);
}

int mon_color() {
    return framed(show_color);
}

int mon_hatch() {
    return framed(show_hatch);
}

int mon_200() {
    return framed([] { show_border(0x0E, kMon200); });
}

int mon_350() {
    return framed([] { show_border(0x10, kMon350); });
}

int mon_480() {
    return framed([] { show_border(0x12, kMon480); });
}

int mon_768() {
    return framed(show_768);
}
