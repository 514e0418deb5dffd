// INT 09h, IRQ 1: one byte from the keyboard controller, offered to INT 15h AH=4Fh, translated into
// the shift state and key words (platform/input's keymap), end of interrupt.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/bios/keyboard_buffer.hpp"
#include "platform/bios/speaker.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/pic.hpp"
#include "platform/input/bios_keymap.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using input::BiosKeyActionKind;

using ps2kbd::kAck;
using ps2kbd::kResend;

// The keyboard interface stays off while the byte is handled, as an AT BIOS keeps it: the next byte
// enters the controller's output buffer when it comes back on, with a new edge on IRQ 1.
void disable_keyboard(Machine& m) {
    m.out8(kbc::kCommandPort, kbc::kKeyboardDisable);
}

void eoi(Machine& m) {
    m.out8(pic::kMasterCommandPort, pic::kEoi);
    m.out8(kbc::kCommandPort, kbc::kKeyboardEnable);
}

void system_request(Machine& m, uint8_t al) {
    Regs r;
    r.set_ax(uint16_t(0x8500 | al));
    m.intr(0x15, r);
}

// The Pause key holds the machine here, with interrupts on, until a later key ends the pause.
void hold_paused(Machine& m) {
    uint32_t saved = m.pushf();
    m.sti();
    while (bda(m).kb_flag1 & input::kbflag::kPaused) {
        keyboard_found_empty(m, InputWait::blocking, WaitSource::bios_call);
        m.idle();
    }
    m.popf(saved);
}

}  // namespace

void bios_int09(Machine& m, Regs&) {
    disable_keyboard(m);
    uint8_t byte = m.in8(kbc::kDataPort);
    Regs intercept;
    intercept.set_ah(0x4F);
    intercept.set_al(byte);
    intercept.set_cf(true);
    m.intr(0x15, intercept);
    if (!intercept.cf()) {
        eoi(m);
        return;
    }
    byte = intercept.al();

    BiosDataArea& b = bda(m);
    if (byte == kAck || byte == kResend) {
        b.kb_leds |= byte == kAck ? 0x10 : 0x20;
        eoi(m);
        return;
    }
    input::KeyboardFlags flags{b.kb_flag, b.kb_flag1, b.alt_input, b.kb_status};
    input::BiosKeyAction action = input::translate_scan_byte(flags, byte);
    b.kb_flag = flags.shift;
    b.kb_flag1 = flags.shift2;
    b.alt_input = flags.alt_input;
    b.kb_status = flags.status;

    switch (action.kind) {
        case BiosKeyActionKind::StoreKey:
            if (!kb_buffer_put(m, action.key_word)) {
                eoi(m);
                bios_beep(m);
                return;
            }
            break;
        case BiosKeyActionKind::Break: {
            kb_buffer_flush(m);
            b.ctrl_break |= 0x80;
            Regs r;
            m.intr(0x1B, r);
            kb_buffer_put(m, 0x0000);
            break;
        }
        case BiosKeyActionKind::Pause:
            eoi(m);
            hold_paused(m);
            return;
        case BiosKeyActionKind::Reset:
            eoi(m);
            m.core().run_flags |= kRunResetRequested;
            m.terminate(TermType::reset, 0);
        case BiosKeyActionKind::PrintScreen: {
            eoi(m);
            Regs r;
            m.intr(0x05, r);
            return;
        }
        case BiosKeyActionKind::SysReqDown:
            eoi(m);
            system_request(m, 0x00);
            return;
        case BiosKeyActionKind::SysReqUp:
            eoi(m);
            system_request(m, 0x01);
            return;
        case BiosKeyActionKind::None:
            break;
    }
    eoi(m);
}

void install_keyboard_bios(Machine& m) {
    m.state().bind_area(Area::input, sizeof(input::KeyScriptStore), "key script");
    // The 8042's reads of an empty buffer come here through the machine.
    m.set_input_wait_handler([&m, kbc = static_cast<Kbc8042*>(nullptr)](InputWait kind) mutable {
        if (kind == InputWait::taken) {
            keyboard_found_key(m);
            return false;
        }
        if (kind == InputWait::exchange) {
            end_port_poll_run(m);
            return false;
        }
        if (!kbc) kbc = m.find_device<Kbc8042>();
        return keyboard_found_empty(m, kbc, kind, WaitSource::port);
    });
}

}  // namespace pcsim
