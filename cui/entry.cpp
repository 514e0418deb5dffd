// Starting and stopping the library: cui_init, cui_shutdown, cui_exit_shutdown and cui_resume.

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/screens.hpp"
#include "cui/status.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

namespace {

void video(uint16_t ax, uint8_t bl = 0) {
    pcsim::Regs r;
    r.set_ax(ax);
    r.set_bl(bl);
    pcsim::intr(0x10, r);
}

bool ega_or_vga() {
    return ctx().adapter == kCuiAdapterVga || ctx().adapter == kCuiAdapterEga;
}

// The scan-line choice (400 for VGA, 350 for EGA) takes effect at the next mode set, which is why
// the mode is set again before the 8-line font is loaded. That gives 400 / 8 = 50 rows or 350 / 8
// = 43. Bit 7 of the mode number keeps the display memory from being cleared.
void long_screen() {
    const bool vga = ctx().adapter == kCuiAdapterVga;
    video(0x0083);
    video(0x0500);
    video(vga ? 0x1202 : 0x1201, 0x30);
    video(0x0083);
    video(0x1112, 0x00);
    video(0x1200, 0x20);
}

void mouse_start() {
    Context& c = ctx();
    if (cui_mouse_reset() == -1) {
        c.mouse_off = true;
        return;
    }
    cui_mouse_show();
    cui_mouse_install();
    // The driver counts in pixels, 8 to a row, so the last line is 50 * 8 - 1 = 399 or 43 * 8 - 1
    // = 343. Without this the pointer could not reach the rows below 25.
    if (ega_or_vga() && c.rows > 25) cui_mouse_set_vertical(0, c.adapter == kCuiAdapterEga ? 343 : 399);
    cui_mouse_place(0, 0);
}

uint16_t dos_break(uint16_t ax, uint8_t dl) {
    pcsim::Regs r;
    r.set_ax(ax);
    r.set_dl(dl);
    pcsim::intr(0x21, r);
    return r.dl();
}

// Steps 1 to 3 of the shutdown; `restore` writes back what the screens covered.
void shutdown_common(bool restore) {
    Context& c = ctx();
    // The flag is cleared at the end, so a second call, by either way out, does nothing.
    if (!c.started) return;
    if (restore)
        help_close();
    else
        c.help.saved = static_cast<uint8_t*>(mem_free(c.help.saved));
    c.help = {};
    while (c.stack_count > 0) release_top_screen(restore);
    status_discard();
    if (!c.mouse_off) {
        cui_mouse_hide();
        cui_mouse_uninstall();
    }
    // Puts back the Ctrl-Break setting that cui_init read before it turned checking off.
    dos_break(0x3301, uint8_t(c.break_check));
    cui_break_remove();
    cui_timer_unhook();
    c.started = false;
}

}  // namespace

}  // namespace cui

int16_t cui_init(uint16_t flags) {
    using namespace cui;
    Context& c = ctx();
    {
        // A fresh start keeps the program's services and its automatic-help rows.
        cui_services services = c.services;
        bool set = c.services_set;
        int16_t auto_rows = c.auto_help_rows;
        long budget = c.shell_budget;
        void (*before_exit)() = c.shell_before_exit;
        c = Context{};
        c.services = services;
        c.services_set = set;
        c.auto_help_rows = auto_rows;
        c.shell_budget = budget;
        c.shell_before_exit = before_exit;
    }
    // Zero stands for a count the program has not set.
    if (c.auto_help_rows == 0) c.auto_help_rows = 5;
    c.adapter = cui_adapter_detect();
    c.mouse_off = (flags & kCuiInitNoMouse) != 0;
    c.bios_output = (flags & kCuiInitBios) != 0;
    c.start_mode = c.mode = cui_bios_video_mode();
    // Text modes 2, 3 and 7 are kept, except that a VGA has to be in mode 3. A refusal returns
    // before the mouse, break and timer hooks are installed, so there is nothing to take back.
    if ((c.mode != 2 && c.mode != 3 && c.mode != 7) || (c.adapter == kCuiAdapterVga && c.mode != 3)) {
        video(0x0003);
        c.mode = cui_bios_video_mode();
        if (c.mode != 3 && c.adapter != kCuiAdapterVga) {
            cui_beep(2000, 3);
            cui_ticks_wait(3);
            cui_beep(2000, 3);
            return kCuiBadVideoMode;
        }
    }
    // Later choices override earlier ones: the adapter's colours first, then mode 7, and last the
    // caller's flag or a monochrome adapter.
    c.palette = &kPaletteCga;
    c.shadow_attr = 0x07;
    if (ega_or_vga()) {
        c.palette = &kPaletteEgaVga;
        if (flags & kCuiInitLongScreen) long_screen();
        // Makes attribute bit 7 mean a bright background instead of blinking.
        video(0x1003, 0x00);
        if (c.mode == 7) c.palette = &kPaletteMono;
    }
    if ((flags & kCuiInitMono) || c.adapter == kCuiAdapterMono) c.palette = &kPaletteMono;
    c.status_attr = c.palette->status;
    // Read after long_screen, which changes the count; mouse_start below needs the final number.
    c.rows = cui_bios_rows();
    c.cols = 80;
    c.video_seg = c.mode == 7 ? 0xB000 : 0xB800;
    cui_cursor_save(&c.start_cursor);
    if (!c.mouse_off) mouse_start();
    if (c.insert_mode)
        cui_cursor_low();
    else
        cui_cursor_tall();
    // The old setting has to be read before the next call overwrites it.
    c.break_check = dos_break(0x3300, 0);
    dos_break(0x3301, 0);
    cui_break_install();
    c.last_shift = cui_shift_state();
    c.help_label_len = 7;
    c.help_label_col = int16_t(79 - c.help_label_len);
    c.cascade_row[1] = 3;
    c.cascade_col[1] = 2;
    c.started = true;
    cui_timer_hook();
    return 0;
}

void cui_shutdown() {
    using namespace cui;
    Context& c = ctx();
    if (!c.started) return;
    shutdown_common(true);
    // Setting the mode clears the display, so it is skipped when mode and rows are as at the start
    // and the restored screen contents can stay.
    if (c.mode != c.start_mode || c.rows > 25) {
        video(uint16_t(c.start_mode & 0xFF));
        c.mode = c.start_mode;
        c.rows = 25;
    }
    cui_cursor_restore(&c.start_cursor);
}

// Frees the same blocks and hooks as cui_shutdown, but leaves the display, its mode and the cursor
// alone.
void cui_exit_shutdown() {
    cui::shutdown_common(false);
}

int16_t cui_resume() {
    using namespace cui;
    Context& c = ctx();
    video(uint16_t(c.mode & 0xFF));
    if (c.rows > 25) long_screen();
    if (ega_or_vga()) video(0x1003, 0x00);
    // Draws from the bottom of the stack up, so that upper screens cover lower ones.
    for (int k = 0; k < c.stack_count; ++k) {
        if (Screen* s = screen_of(c.stack[k]); s && s->displayed) draw_screen(*s, false);
    }
    Screen* s = top();
    if (s && s->pages > 1) draw_body_scroll_bar(*s);
    if (!c.mouse_off) {
        // The driver forgets its event subroutine when it is reset; the one from before cui_init
        // stays the one that cui_shutdown puts back.
        uint16_t prev_mask = c.prev_mouse_mask;
        pcsim::FarPtr prev = c.prev_mouse_handler;
        cui_mouse_uninstall();
        mouse_start();
        c.prev_mouse_mask = prev_mask;
        c.prev_mouse_handler = prev;
    }
    if (s) forget_highlight(*s);
    return 0;
}
