// The mouse driver's functions (INT 33h) and the ring of mouse events that the event subroutine
// fills.

#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

namespace {

// Calls the mouse driver through INT 33h and buffers its events in a ring in the context. The
// installed stub passes each driver callback to cui_mouse_queue, which adds at ring_head, and
// cui_mouse_take removes at ring_tail. Equal indexes mean an empty ring.
void mouse(pcsim::Regs& r) {
    pcsim::intr(0x33, r);
}

}  // namespace

int16_t cui_mouse_reset() {
    Context& c = ctx();
    c.ring_head = c.ring_tail = 0;
    pcsim::Regs r;
    r.set_ax(0x0000);
    mouse(r);
    // The driver answers FFFFh in AX when it is there, with the number of buttons in BX.
    return r.ax() == 0xFFFF ? int16_t(r.bx()) : int16_t(-1);
}

void cui_mouse_show() {
    if (ctx().mouse_off) return;
    pcsim::Regs r;
    r.set_ax(0x0001);
    mouse(r);
}

void cui_mouse_hide() {
    if (ctx().mouse_off) return;
    pcsim::Regs r;
    r.set_ax(0x0002);
    mouse(r);
}

void cui_mouse_queue(uint16_t mask, uint16_t, int16_t x, int16_t y) {
    Context& c = ctx();
    // The counter is 32 bits wide so that it can pass bit 15 and end the loop. A mask of 06h
    // queues 02h, then 04h.
    for (uint32_t b = 1; b <= mask; b <<= 1) {
        if (!(mask & b)) continue;
        uint16_t next = uint16_t((c.ring_head + 1) % 8);
        // One slot stays unused, or a full ring would look empty. When it is full the new event is
        // dropped and the older ones stay.
        if (next == c.ring_tail) continue;
        c.ring[c.ring_head] = {uint16_t(b), x, y};
        c.ring_head = next;
    }
}

bool cui_mouse_take(MouseEvent* e) {
    Context& c = ctx();
    if (c.ring_head == c.ring_tail) return false;
    *e = c.ring[c.ring_tail];
    c.ring_tail = uint16_t((c.ring_tail + 1) % 8);
    return true;
}

void cui_mouse_install() {
    Context& c = ctx();
    c.mouse_stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
        cui_mouse_queue(r.ax(), r.bx(), int16_t(r.cx()), int16_t(r.dx()));
    });
    pcsim::Regs r;
    // Function 14h swaps handlers: it returns the old mask and address in the registers that
    // brought the new ones, and uninstalling needs both.
    r.set_ax(0x0014);
    r.set_cx(0x00FF);
    r.es = c.mouse_stub.seg;
    r.set_dx(c.mouse_stub.off);
    mouse(r);
    c.prev_mouse_mask = r.cx();
    c.prev_mouse_handler = {r.es, r.dx()};
}

void cui_mouse_uninstall() {
    Context& c = ctx();
    if (c.mouse_stub.is_null()) return;
    pcsim::Regs r;
    r.set_ax(0x0014);
    r.set_cx(c.prev_mouse_mask);
    r.es = c.prev_mouse_handler.seg;
    r.set_dx(c.prev_mouse_handler.off);
    mouse(r);
    // Freed after the old handler is back, so the driver no longer points at the stub.
    pcsim::machine().free_stub(c.mouse_stub);
    c.mouse_stub = {};
}

void cui_mouse_set_vertical(int16_t min, int16_t max) {
    pcsim::Regs r;
    r.set_ax(0x0008);
    r.set_cx(uint16_t(min));
    r.set_dx(uint16_t(max));
    mouse(r);
}

void cui_mouse_place(int16_t x, int16_t y) {
    pcsim::Regs r;
    r.set_ax(0x0004);
    r.set_cx(uint16_t(x));
    r.set_dx(uint16_t(y));
    mouse(r);
}

uint16_t cui_mouse_buttons() {
    pcsim::Regs r;
    r.set_ax(0x0005);
    r.set_bx(1);
    mouse(r);
    return r.ax();
}

}  // namespace cui
