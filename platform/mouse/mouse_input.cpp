// Mouse input (moves and buttons, from the key script and the terminal) and the calls of the event
// subroutine.

#include <algorithm>

#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/mouse/mouse_pointer.hpp"
#include "platform/mouse/mouse_state.hpp"

namespace pcsim {

namespace {

// Head is the next slot to fill and tail the next to deliver. Equal indices mean empty, so one
// slot stays unused and 15 of the 16 can wait. The buttons and position are copied now, since they
// may change before delivery.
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
    // The comparison is in pixels after clamping: pushing on against a range's edge gives no
    // event, but going from x = 43 to column 5 (x = 40) does.
    if (x == s.x && y == s.y) return;
    s.x = x;
    s.y = y;
    pointer_update(m);
    queue(s, mouse_event::kMoved);
}

void mouse_button(Machine& m, MouseButton which, bool down) {
    MouseState& s = mouse_state(m);
    const int button = int(which);
    if (!s.present || button > 2) return;
    const uint16_t bit = uint16_t(1u << button);
    // A report that repeats the current state is dropped, so presses and releases of a button
    // alternate and the counts stay true.
    if (bool(s.buttons & bit) == down) return;
    using namespace mouse_event;
    static constexpr uint16_t kPress[3] = {kLeftPressed, kRightPressed, kMiddlePressed};
    static constexpr uint16_t kRelease[3] = {kLeftReleased, kRightReleased, kMiddleReleased};
    if (down) {
        // The button state changes before queue() copies it, so the event's BX shows the state
        // after the event.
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
        queue(s, kRelease[button]);
    }
}

void mouse_click(Machine& m, MouseButton button, int times) {
    for (int i = 0; i < times; ++i) {
        mouse_button(m, button, true);
        mouse_button(m, button, false);
    }
}

void mouse_deliver(Machine& m) {
    MouseState& s = mouse_state(m);
    // The delivering flag stops a second round from starting if the subroutine itself reaches an
    // idle point. With interrupts off the events simply stay queued for a later one.
    if (s.delivering || s.pending_head == s.pending_tail || !m.interrupts_enabled()) return;
    s.delivering = 1;
    while (s.pending_tail != s.pending_head) {
        MouseEventRecord e = s.pending[s.pending_tail];
        // The slot is freed before the call, so events queued by the subroutine find room and are
        // handed over by this same loop.
        s.pending_tail = uint16_t((s.pending_tail + 1) % kMousePending);
        const uint16_t bits = e.conditions & s.event_mask;
        // Read anew for each event, so a subroutine that replaces itself or its mask affects the
        // next one.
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
