/*
 * Joins a host terminal to the simulated machine. An idle hook polls the terminal, passes its keys
 * and mouse reports to the keyboard controller and the mouse, and then redraws the screen if it
 * changed and the pacer allows it. The hooks share one front-end object, whose suspended flag
 * stops polling and drawing while a child program has the terminal. The key and mouse functions
 * stand outside that object and need just a machine, so they work without a terminal.
 */
#include "platform/runtime/terminal_frontend.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

#include "platform/bios/graphics_screen.hpp"
#include "platform/bios/text_screen.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/dos/exec.hpp"
#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/terminal/redraw_pacer.hpp"
#include "platform/terminal/terminal_screen.hpp"

namespace pcsim {

namespace {

// State shared by the idle, exit and spawn hooks. `screen` must be set before the first of them
// runs, since they use it unchecked.
struct Frontend {
    std::unique_ptr<terminal::TerminalScreen> screen;
    terminal::RedrawPacer pacer;
    bool suspended = false;

    // At every idle: a changed screen is drawn at once, or a frame after the last draw.
    void draw(Machine& m, bool force) {
        const uint64_t t = Clock::host_monotonic_ns();
        if (std::optional<screen::IndexedFrame> frame = current_graphics_frame(m)) {
            // Asked before the frame is scaled to half blocks, so an idle that comes too early
            // skips that work.
            if (!force && !pacer.frame_due(t)) return;
            const terminal::HalfBlockPicture picture =
                terminal::half_block_picture(*frame, graphics_text_screen(m), screen->cols(), screen->rows());
            // A forced draw skips the comparison with what is on screen but still tells the pacer,
            // so the next ordinary draw is spaced from this one.
            if (force)
                pacer.drawn(t);
            else if (!pacer.should_draw(t, !screen->shows_picture(picture)))
                return;
            screen->render_picture(picture);
            return;
        }
        const screen::TextScreenView view = current_text_screen(m);
        if (force)
            pacer.drawn(t);
        else if (!pacer.should_draw(t, !screen->shows(view)))
            return;
        screen->render(view);
    }

    // Input goes in before the draw, in the order the terminal gave it. Without a keyboard
    // controller the keys are dropped, but mouse reports still reach the machine's mouse.
    void poll(Machine& m) {
        if (suspended) return;
        Kbc8042* kbc = m.find_device<Kbc8042>();
        for (const terminal::TerminalInput& in : screen->poll_input()) {
            if (const auto* keys = std::get_if<input::ScanBytes>(&in)) {
                if (kbc) kbc->type_bytes(keys->view());
            } else if (const auto* key = std::get_if<terminal::KeyEvent>(&in)) {
                key_from_terminal(m, *key);
            } else {
                const CellPixels cell = cell_pixels(m, screen->cols(), screen->rows());
                mouse_from_terminal(m, std::get<terminal::MouseReport>(in), cell.per_column, cell.per_row);
            }
        }
        // After a resize the old contents cannot be relied on, so the draw is forced even when the
        // simulated screen is unchanged.
        draw(m, screen->take_resized());
    }
};

}  // namespace

void mouse_from_terminal(Machine& m, const terminal::MouseReport& r, int pixels_per_column,
                         int pixels_per_row) {
    using A = terminal::MouseReport::Action;
    using B = terminal::MouseReport::Button;
    mouse_move_to_cell(m, r.column, r.row);
    Kbc8042* kbc = m.find_device<Kbc8042>();
    // Wheel reports are left out here: they must not count as PS/2 movement.
    if (kbc && (r.action == A::Press || r.action == A::Release || r.action == A::Motion))
        kbc->mouse_move_to_cell(r.column, r.row, pixels_per_column, pixels_per_row);
    std::optional<MouseButton> button;
    uint8_t bit = 0;
    if (r.button == B::Left) button = MouseButton::left, bit = ps2mouse::kLeft;
    if (r.button == B::Right) button = MouseButton::right, bit = ps2mouse::kRight;
    if (r.button == B::Middle) button = MouseButton::middle, bit = ps2mouse::kMiddle;
    // Motion or wheel reports that name no button end here, with the pointer already moved.
    if (!button) return;
    if (r.action == A::Press) {
        mouse_button(m, *button, true);
        // The bit is merged into the buttons already held, so pressing right while left is down
        // reports both; the release below clears its own bit alone.
        if (kbc) kbc->mouse_buttons(uint8_t(kbc->mouse_buttons() | bit));
    }
    if (r.action == A::Release) {
        mouse_button(m, *button, false);
        if (kbc) kbc->mouse_buttons(uint8_t(kbc->mouse_buttons() & ~bit));
    }
}

CellPixels cell_pixels(Machine& m, int cols, int rows) {
    const std::optional<screen::IndexedFrame> frame = current_graphics_frame(m);
    if (!frame || cols <= 0 || rows <= 0) return {8, 8};
    // As half_block_picture scales it: never up, two pixel rows a cell.
    const int used_cols = std::min(cols, frame->width);
    // Adding half the divisor rounds to nearest. A 640 x 480 frame on 80 x 25 cells gives (640 +
    // 40) / 80 = 8 and (480 + 12) / 25 = 19; on 160 x 60 it gives 4 and 8.
    const int used_rows = std::min(rows, (frame->height + 1) / 2);
    return {std::max(1, (frame->width + used_cols / 2) / used_cols),
            std::max(1, (frame->height + used_rows / 2) / used_rows)};
}

void key_from_terminal(Machine& m, const terminal::KeyEvent& e) {
    Kbc8042* kbc = m.find_device<Kbc8042>();
    if (!kbc) return;
    if (e.down) {
        const input::ScanBytes make = input::make_bytes(e.key);
        // Pause sends its whole sequence once and never repeats.
        if (e.key == input::Key::Pause)
            kbc->type_bytes(make.view());
        else
            kbc->key_down(make.view());
        return;
    }
    const input::ScanBytes brk = input::break_bytes(e.key);
    // A key with no break sequence, such as Pause, sends nothing when it comes up.
    if (!brk.empty()) kbc->key_up(brk.view());
}

void attach_terminal_if_interactive(Machine& m) {
    // Both ends must be a terminal: with input or output redirected, the program runs without the
    // front-end.
    if ((m.core().run_flags & kRunHeadless) || !::isatty(0) || !::isatty(1)) return;
    std::string error;
    auto screen = terminal::TerminalScreen::open(error);
    if (!screen) {
        // Failure to open is reported but not fatal; the program goes on with no hooks installed.
        std::fprintf(stderr, "pcsim: cannot use the terminal: %s\n", error.c_str());
        return;
    }
    // Lives as long as the program: the machine's hooks refer to it until the process ends.
    auto fe = std::make_shared<Frontend>();
    fe->screen = std::move(screen);
    fe->screen->set_mouse_reporting(mouse_present(m));
    m.add_idle_hook([fe, &m] { fe->poll(m); });
    m.add_exit_hook([fe] { fe->screen->close(); });
    dos::set_spawn_hooks(
        m,
        [fe] {
            // The flag goes up before the terminal is released and comes down after it is taken
            // back, so no poll touches a suspended screen.
            fe->suspended = true;
            fe->screen->suspend();
        },
        [fe, &m] {
            fe->screen->resume();
            fe->suspended = false;
            // The child may have left anything on the terminal, so the picture is drawn again even
            // if it has not changed.
            fe->draw(m, true);
        });
}

}  // namespace pcsim
