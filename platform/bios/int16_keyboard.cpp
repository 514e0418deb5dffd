// INT 16h, the keyboard BIOS: read (00h, 10h), peek (01h, 11h; ZF=1 when no key waits) and the shift
// flags (02h, 12h). Functions 00h and 01h give the key words of an 84-key keyboard (compatible_key),
// dropping the combinations it did not have; 10h and 11h give the 101-key words.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/bios/keyboard_buffer.hpp"
#include "platform/input/bios_keymap.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace input::kbflag;

// The word at the head as the function returns it; words that 00h/01h drop are removed.
std::optional<uint16_t> head_key(Machine& m, bool extended) {
    while (std::optional<uint16_t> w = kb_buffer_peek(m)) {
        if (extended) return input::extended_key(*w);
        if (std::optional<uint16_t> c = input::compatible_key(*w)) return c;
        kb_buffer_drop(m);
    }
    return std::nullopt;
}

uint16_t read_key(Machine& m, bool extended) {
    uint32_t saved = m.pushf();
    m.sti();
    std::optional<uint16_t> key = head_key(m, extended);
    if (!key) m.present();
    while (!(key = head_key(m, extended))) {
        keyboard_found_empty(m, InputWait::blocking, WaitSource::bios_call);
        m.idle();
    }
    kb_buffer_drop(m);
    keyboard_found_key(m);
    m.popf(saved);
    return *key;
}

void peek_key(Machine& m, Regs& r, bool extended) {
    std::optional<uint16_t> key = head_key(m, extended);
    if (!key) {
        keyboard_found_empty(m, InputWait::poll, WaitSource::bios_call);
        r.set_zf(true);
        return;
    }
    keyboard_found_key(m);
    r.set_ax(*key);
    r.set_zf(false);
}

uint8_t extended_shift(const BiosDataArea& b) {
    uint8_t v = 0;
    if (b.kb_flag1 & kLeftCtrlDown) v |= 0x01;
    if (b.kb_flag1 & kLeftAltDown) v |= 0x02;
    if (b.kb_status & kRightCtrlDown) v |= 0x04;
    if (b.kb_status & kRightAltDown) v |= 0x08;
    if (b.kb_flag1 & kScrollLockDown) v |= 0x10;
    if (b.kb_flag1 & kNumLockDown) v |= 0x20;
    if (b.kb_flag1 & kCapsLockDown) v |= 0x40;
    if (b.kb_flag1 & kSysReqDown) v |= 0x80;
    return v;
}

}  // namespace

void bios_int16(Machine& m, Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10:
            r.set_ax(read_key(m, r.ah() == 0x10));
            break;
        case 0x01:
        case 0x11:
            peek_key(m, r, r.ah() == 0x11);
            break;
        case 0x02:
            r.set_al(bda(m).kb_flag);
            break;
        case 0x12:
            r.set_al(bda(m).kb_flag);
            r.set_ah(extended_shift(bda(m)));
            break;
        default:
            break;
    }
}

}  // namespace pcsim
