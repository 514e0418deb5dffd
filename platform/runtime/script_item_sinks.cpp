/*
 * Turns script events that are not keystrokes into changes of the machine's media, mouse and
 * console board. add_script_item_sinks registers four handlers with the feed. They switch on the
 * event's kind, and a kind without a case does nothing there, so one event can be offered to
 * several of them; tape events are the exception, since media_item hands them on whatever their
 * kind. Moves and button events are handled twice, by driver calls in mouse_item and by the
 * Kbc8042 device in ps2_mouse_item. The handlers keep no state of their own.
 */
#include "platform/runtime/script_item_sinks.hpp"

#include "platform/bios/key_script_feed.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/serial_ports.hpp"
#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim {

namespace {

using input::KeyEventKind;

void media_item(Machine& m, const input::KeyScriptEvent& e) {
    // Tapes are split off before the switch, so change_tape receives the kind unfiltered and the
    // path lookup below runs for the other drives alone. For a tape e.arg is a flag: 0 is false,
    // any other value true.
    if (input::is_tape_device(e.drive)) {
        // A tape the machine lacks changes nothing.
        change_tape(m, e.drive, KeyEventKind(e.kind), e.arg != 0);
        return;
    }
    switch (KeyEventKind(e.kind)) {
        case KeyEventKind::InsertMedia:
        case KeyEventKind::EjectMedia:
        case KeyEventKind::WriteProtect:
            storage::apply_media_event(m, e, input::media_path(key_script_store(m), e));
            break;
        default:
            break;
    }
}

void mouse_item(Machine& m, const input::KeyScriptEvent& e) {
    // Two enums meet here, the script's button code in e.arg and the driver's own MouseButton.
    // Anything but the script's Right counts as left.
    const MouseButton button =
        e.arg == uint8_t(input::MouseButton::Right) ? MouseButton::right : MouseButton::left;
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
            mouse_click(m, button, 1);
            break;
        case KeyEventKind::MouseDoubleClick:
            mouse_click(m, button, 2);
            break;
        default:
            break;
    }
}

// The PS/2 mouse on the keyboard controller's aux port: moves by counts, cell moves at 8 counts a
// cell, and its buttons.
void ps2_mouse_item(Machine& m, const input::KeyScriptEvent& e) {
    // On a machine without this controller the item is dropped here; mouse_item does not depend on
    // it.
    Kbc8042* kbc = m.find_device<Kbc8042>();
    if (!kbc) return;
    const uint8_t bit = e.arg == uint8_t(input::MouseButton::Right) ? ps2mouse::kRight : ps2mouse::kLeft;
    switch (KeyEventKind(e.kind)) {
        case KeyEventKind::MouseBy:
            kbc->mouse_move_by(e.counts.dx, e.counts.dy);
            break;
        case KeyEventKind::MouseMove:
            kbc->mouse_move_to_cell(e.mouse.x, e.mouse.y, 8, 8);
            break;
        case KeyEventKind::MousePress:
            // The controller takes the whole button state at once, so the current bits are read
            // back and one is added. With left held, a press of right reports both; passing the
            // bit alone would let go of left.
            kbc->mouse_buttons(uint8_t(kbc->mouse_buttons() | bit));
            break;
        case KeyEventKind::MouseRelease:
        case KeyEventKind::MouseClick:  // pressed and let go at once
        case KeyEventKind::MouseDoubleClick:
            kbc->mouse_buttons(uint8_t(kbc->mouse_buttons() & ~bit));
            break;
        default:
            break;
    }
}

void console_board_item(Machine& m, const input::KeyScriptEvent& e) {
    switch (KeyEventKind(e.kind)) {
        case KeyEventKind::CibPress:
        case KeyEventKind::CibRelease:
        case KeyEventKind::CibClick:
            // The last argument is the action: 0 for CibRelease, 1 for CibPress, and 2 for
            // whatever else reaches this case, which is CibClick. A further kind added to the case
            // group would also be sent as 2.
            console_board_button(m, e.arg,
                                 KeyEventKind(e.kind) == KeyEventKind::CibRelease ? 0
                                 : KeyEventKind(e.kind) == KeyEventKind::CibPress ? 1
                                                                                  : 2);
            break;
        case KeyEventKind::CibUps:
            console_board_ups_reading(m, e.arg);
            break;
        default:
            break;
    }
}

}  // namespace

void add_script_item_sinks(Machine& m) {
    add_script_item_sink(m, media_item);
    add_script_item_sink(m, mouse_item);
    add_script_item_sink(m, ps2_mouse_item);
    add_script_item_sink(m, console_board_item);
}

}  // namespace pcsim
