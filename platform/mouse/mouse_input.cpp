// Mouse input from the key script and the terminal, and the calls of the event subroutine.

#include <algorithm>

#include "platform/input/key_script.hpp"
#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/mouse/mouse_pointer.hpp"
#include "platform/mouse/mouse_state.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace pcsim {

namespace {

void queue(MouseState& s, uint16_t conditions) {
    uint16_t next = uint16_t((s.pending_head + 1) % kMousePending);
    if (next == s.pending_tail) return;  // full: the event is lost, as with a busy driver
    s.pending[s.pending_head] = {conditions, s.buttons, s.x, s.y};
    s.pending_head = next;
}

}  // namespace

void mouse_move_to_cell(Machine& m, int col, int row) {
    MouseState& s = mouse_state(m);
    if (!s.present) return;
    int16_t x = int16_t(std::clamp(col * 8, int(s.min_x), int(s.max_x)));
    int16_t y = int16_t(std::clamp(row * 8, int(s.min_y), int(s.max_y)));
    if (x == s.x && y == s.y) return;
    s.x = x;
    s.y = y;
    pointer_update(m);
    queue(s, 0x01);
}

void mouse_button(Machine& m, int button, bool down) {
    MouseState& s = mouse_state(m);
    if (!s.present || button < 0 || button > 2) return;
    const uint16_t bit = uint16_t(1u << button);
    if (bool(s.buttons & bit) == down) return;
    static constexpr uint16_t kPress[3] = {0x02, 0x08, 0x20};
    if (down) {
        s.buttons |= bit;
        ++s.press_count[button];
        s.press_x[button] = s.x;
        s.press_y[button] = s.y;
        queue(s, kPress[button]);
    } else {
        s.buttons &= uint16_t(~bit);
        ++s.release_count[button];
        s.release_x[button] = s.x;
        s.release_y[button] = s.y;
        queue(s, uint16_t(kPress[button] << 1));
    }
}

void mouse_script_event(Machine& m, const input::KeyScriptEvent& e) {
    using input::KeyEventKind;
    const int button = e.arg == uint8_t(input::MouseButton::Right) ? 1 : 0;
    switch (KeyEventKind(e.kind)) {
        case KeyEventKind::MouseMove:
            mouse_move_to_cell(m, e.mouse.x, e.mouse.y);
            break;
        case KeyEventKind::MousePress:
            mouse_button(m, button, true);
            break;
        case KeyEventKind::MouseRelease:
            mouse_button(m, button, false);
            break;
        case KeyEventKind::MouseClick:
            mouse_button(m, button, true);
            mouse_button(m, button, false);
            break;
        case KeyEventKind::MouseDoubleClick:
            for (int i = 0; i < 2; ++i) {
                mouse_button(m, button, true);
                mouse_button(m, button, false);
            }
            break;
        default:
            break;
    }
}

void mouse_terminal_report(Machine& m, const terminal::MouseReport& r) {
    using A = terminal::MouseReport::Action;
    using B = terminal::MouseReport::Button;
    mouse_move_to_cell(m, r.column, r.row);
    const int button = r.button == B::Left ? 0 : r.button == B::Right ? 1 : r.button == B::Middle ? 2 : -1;
    if (button < 0) return;
    if (r.action == A::Press) mouse_button(m, button, true);
    if (r.action == A::Release) mouse_button(m, button, false);
}

void mouse_deliver(Machine& m) {
    MouseState& s = mouse_state(m);
    if (s.delivering || s.pending_head == s.pending_tail || !m.interrupts_enabled()) return;
    s.delivering = 1;
    while (s.pending_tail != s.pending_head) {
        MouseEventRecord e = s.pending[s.pending_tail];
        s.pending_tail = uint16_t((s.pending_tail + 1) % kMousePending);
        const uint16_t bits = e.conditions & s.event_mask;
        const FarPtr handler{s.handler_seg, s.handler_off};
        if (!bits || handler.is_null()) continue;
        Regs r;
        r.set_ax(bits);
        r.set_bx(e.buttons);
        r.set_cx(uint16_t(e.x));
        r.set_dx(uint16_t(e.y));
        m.call_far(handler, r);
        m.sti();
    }
    s.delivering = 0;
}

}  // namespace pcsim
