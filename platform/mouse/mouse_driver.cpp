// INT 33h.

#include <algorithm>

#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/mouse/mouse_ids.hpp"
#include "platform/mouse/mouse_pointer.hpp"
#include "platform/mouse/mouse_state.hpp"

namespace pcsim {

namespace {

// Function 0 reports this count in BX, while the state and functions 5 and 6 also keep a middle
// button as index 2.
constexpr uint16_t kButtons = 2;

int text_rows(Machine& m) {
    // The EGA and VGA BIOS keep the rows less one at 0040:0084; 25 elsewhere.
    uint8_t r = m.mem().read8(0x484);
    // The byte holds rows less one, so 24 gives 25 rows and 49 gives 50; values outside 24 to 59,
    // zero among them, fall back to 25.
    return r >= 24 && r < 60 ? r + 1 : 25;
}

// std::clamp needs each minimum at or below its maximum; reset() and range() both leave them in
// that order.
void clamp_position(MouseState& s) {
    s.x = std::clamp(s.x, s.min_x, s.max_x);
    s.y = std::clamp(s.y, s.min_y, s.max_y);
}

// The pointer is erased first because the assignment below wipes drawn, drawn_at and drawn_saved,
// without which the cell could not be put back. Only present survives; the subroutine, its mask,
// the counts and the waiting events all go.
void reset(Machine& m, MouseState& s) {
    pointer_erase(m);
    bool present = s.present;
    s = MouseState{};
    s.present = present;
    s.min_x = 0;
    s.max_x = 639;
    s.min_y = 0;
    s.max_y = int16_t(text_rows(m) * 8 - 1);
    s.x = 320;
    // Rounds the middle down to a cell's top edge: with 25 rows max_y is 199, and 200 / 2 / 8 * 8
    // gives 96.
    s.y = int16_t((s.max_y + 1) / 2 / 8 * 8);
    s.hide = -1;
}

void range(MouseState& s, int16_t a, int16_t b, bool vertical) {
    int16_t lo = std::min(a, b), hi = std::max(a, b);
    if (vertical) {
        s.min_y = lo;
        s.max_y = hi;
    } else {
        s.min_x = lo;
        s.max_x = hi;
    }
    clamp_position(s);
}

// Reading a count clears it, so the next call counts from here; the position of the last press or
// release stays. A button number above 2 is taken as the left button.
void button_info(MouseState& s, Regs& r, bool press) {
    int b = r.bx() < 3 ? r.bx() : 0;
    r.set_ax(s.buttons);
    if (press) {
        r.set_bx(s.press_count[b]);
        r.set_cx(uint16_t(s.press_x[b]));
        r.set_dx(uint16_t(s.press_y[b]));
        s.press_count[b] = 0;
    } else {
        r.set_bx(s.release_count[b]);
        r.set_cx(uint16_t(s.release_x[b]));
        r.set_dx(uint16_t(s.release_y[b]));
        s.release_count[b] = 0;
    }
}

void int33(Machine& m, Regs& r) {
    MouseState& s = mouse_state(m);
    if (!s.present) {
        if (r.ax() == 0x0000) r.set_bx(0);
        r.set_ax(0);
        return;
    }
    switch (r.ax()) {
        case 0x0000:
            reset(m, s);
            r.set_ax(0xFFFF);
            r.set_bx(kButtons);
            break;
        case 0x0001:
            // Draws only on the step from -1 to 0. Further shows leave the counter at 0, so they
            // cannot cancel a later hide.
            if (s.hide < 0 && ++s.hide == 0) pointer_draw(m);
            break;
        case 0x0002:
            if (s.hide == 0) pointer_erase(m);
            --s.hide;
            break;
        case 0x0003:
            r.set_bx(s.buttons);
            r.set_cx(uint16_t(s.x));
            r.set_dx(uint16_t(s.y));
            break;
        case 0x0004:
            s.x = int16_t(r.cx());
            s.y = int16_t(r.dx());
            clamp_position(s);
            pointer_update(m);
            break;
        case 0x0005:
            button_info(s, r, true);
            break;
        case 0x0006:
            button_info(s, r, false);
            break;
        case 0x0007:
            range(s, int16_t(r.cx()), int16_t(r.dx()), false);
            pointer_update(m);
            break;
        case 0x0008:
            range(s, int16_t(r.cx()), int16_t(r.dx()), true);
            pointer_update(m);
            break;
        // The mask is applied when events are delivered, so events already waiting are judged by
        // the new mask and go to the new subroutine.
        case 0x000C:
            s.event_mask = r.cx();
            s.handler_seg = r.es;
            s.handler_off = r.dx();
            break;
        case 0x0014: {
            // CX, ES and DX carry the new values in and the old ones out, so the old ones are set
            // aside before the state is overwritten.
            uint16_t mask = s.event_mask, seg = s.handler_seg, off = s.handler_off;
            s.event_mask = r.cx();
            s.handler_seg = r.es;
            s.handler_off = r.dx();
            r.set_cx(mask);
            r.es = seg;
            r.set_dx(off);
            break;
        }
        default:
            break;
    }
}

}  // namespace

MouseState& mouse_state(Machine& m) {
    return m.state().area<MouseState>(Area::mouse);
}

bool mouse_present(Machine& m) {
    return mouse_state(m).present != 0;
}

void install_mouse(Machine& m) {
    m.state().bind_area(Area::mouse, sizeof(MouseState), "mouse");
    m.register_builtin(kBuiltinMouseInt33, int33);
    m.add_idle_hook([&m] { mouse_deliver(m); });
}

void mouse_power_on(Machine& m) {
    MouseState& s = mouse_state(m);
    s.present = m.profile().root().get_bool("mouse.present", true) ? 1 : 0;
    // The state may still describe a pointer from before power-on; with drawn at 0, the erase in
    // reset() does not write that old cell into memory.
    s.drawn = 0;
    reset(m, s);
    m.write_builtin_stub(kBuiltinMouseInt33);
    m.set_vector(0x33, m.builtin_stub(kBuiltinMouseInt33));
}

}  // namespace pcsim
