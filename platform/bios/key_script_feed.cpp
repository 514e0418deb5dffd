#include "platform/bios/key_script_feed.hpp"

#include "platform/bios/bios_state.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/serial_ports.hpp"
#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim {

namespace {

using input::KeyEventKind;

bool headless(Machine& m) {
    return (m.core().run_flags & kRunHeadless) != 0;
}

void release_mouse_item(Machine& m, const input::KeyScriptEvent& e) {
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

void end_poll_run(BiosState& st) {
    st.empty_polls = 0;
    st.first_empty_poll_ns = 0;
}

// Releases items up to the next key; false while a pause holds it back.
bool release_next(Machine& m, Kbc8042& kbc) {
    input::KeyScriptStore& store = key_script_store(m);
    BiosState& st = bios_state(m);
    for (;;) {
        std::optional<input::KeyScriptEvent> ev = input::next_event(store);
        if (!ev) m.terminate(TermType::script_exhausted, 0);
        switch (KeyEventKind(ev->kind)) {
            case KeyEventKind::Key:
                input::advance(store);
                end_poll_run(st);
                kbc.type_bytes({ev->scan, ev->length});
                return true;
            case KeyEventKind::Pause:
                if (st.pause_end_ns == 0) st.pause_end_ns = m.now() + ev->pause.duration_ns;
                if (m.now() < st.pause_end_ns) return false;
                st.pause_end_ns = 0;
                input::advance(store);
                break;
            default:
                input::advance(store);
                release_device_event(m, *ev);
                break;
        }
    }
}

}  // namespace

input::KeyScriptStore& key_script_store(Machine& m) {
    return m.state().area<input::KeyScriptStore>(Area::input);
}

void keyboard_found_key(Machine& m) {
    end_poll_run(bios_state(m));
}

void keyboard_found_empty(Machine& m, InputWait kind) {
    if (!headless(m)) return;
    Kbc8042* kbc = m.find_device<Kbc8042>();
    if (!kbc || !kbc->keyboard_quiet()) return;
    if (kind == InputWait::poll) {
        BiosState& st = bios_state(m);
        if (st.empty_polls++ == 0) st.first_empty_poll_ns = m.now();
        if (st.empty_polls < kWaitingPolls || m.now() - st.first_empty_poll_ns < kWaitingPollSpan) return;
    }
    if (!release_next(m, *kbc) && kind == InputWait::poll) {
        uint32_t saved = m.pushf();
        m.sti();
        m.idle();
        m.popf(saved);
    }
}

void release_device_event(Machine& m, const input::KeyScriptEvent& event) {
    switch (KeyEventKind(event.kind)) {
        case KeyEventKind::InsertMedia:
        case KeyEventKind::EjectMedia:
        case KeyEventKind::WriteProtect:
            storage::apply_media_event(m, event, input::media_path(key_script_store(m), event));
            break;
        case KeyEventKind::MouseMove:
        case KeyEventKind::MousePress:
        case KeyEventKind::MouseRelease:
        case KeyEventKind::MouseClick:
        case KeyEventKind::MouseDoubleClick:
            release_mouse_item(m, event);
            break;
        case KeyEventKind::CibPress:
        case KeyEventKind::CibRelease:
        case KeyEventKind::CibClick:
            console_board_button(m, event.arg,
                                 KeyEventKind(event.kind) == KeyEventKind::CibRelease ? 0
                                 : KeyEventKind(event.kind) == KeyEventKind::CibPress ? 1
                                                                                      : 2);
            break;
        case KeyEventKind::CibUps:
            console_board_ups_reading(m, event.arg);
            break;
        default:
            break;
    }
}

}  // namespace pcsim
