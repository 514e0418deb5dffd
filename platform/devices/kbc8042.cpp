/*
 * Puts a keyboard and a mouse behind two ports and one shared output byte. Writes reach the
 * controller or a device; controller answers queue in replies, device bytes wait in their device,
 * and fill_output moves one at a time into the output byte, noting who sent it. update_irqs then
 * derives both interrupt levels from that sender and the command byte, so it runs after
 * fill_output wherever either may have changed. Reading the byte, or the end of the pause after a
 * device byte, lets the next one in.
 */
#include "platform/devices/kbc8042.hpp"

#include <algorithm>

#include "platform/devices/reset_request.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
using namespace kbc;
// A keyboard byte waiting behind one just read arrives this much later, so IRQ 1 drops between
// bytes and the edge-triggered PIC sees each one.
constexpr uint64_t kNextByteDelayNs = 500 * 1000;
}  // namespace

Kbc8042::Kbc8042(Machine& m, KbcState* s)
    : m_(m),
      s_(s),
      keyboard_(s->keyboard, read_keyboard_config(m.profile().root())),
      mouse_(s->mouse, read_mouse_config(m.profile().root())),
      faults_(read_kbc_faults(m.profile().root())),
      dead_(m.profile().root().get_bool("faults.kbc_dead", false)),
      maker_(!m.profile().root().get_string("machine.maker", "").empty()),
      password_silent_(m.profile().root().get_bool("faults.kbc_password_silent", false)) {
    // Bit 7 keyboard not inhibited, 6 colour display (0), 5 no manufacturing jumper, 4 512 KB on board.
    bool mono = m.profile().root().get_string("video.adapter", "vga") == "mda";
    // The two values differ in bit 6 alone: F0h with an mda adapter, B0h with another or with none
    // named.
    input_port_ = mono ? 0xF0 : 0xB0;
}

// power_on and update_irqs drive the two lines obtained here, so this comes before them.
void Kbc8042::claim(Machine& m) {
    m.bus().claim(kDataPort, kDataPort, this);
    m.bus().claim(kCommandPort, kCommandPort, this);
    keyboard_irq_ = m.claim_irq(kKeyboardIrq, *this);
    aux_irq_ = m.claim_irq(kAuxIrq, *this);
}

// Clearing the state also clears the keyboard's and mouse's parts of it, so it has to come before
// their own power_on, which would otherwise be undone.
void Kbc8042::power_on() {
    *s_ = {};
    // Comes to 47h: translation and both interrupts on, neither interface switched off.
    s_->ram[0] = kTranslate | kSystemFlag | kAuxInterrupt | kKbdInterrupt;  // as the POST leaves it
    s_->system_flag = 1;
    // Bit 0 is set, so the stored value asks for no reset; bit 1 is clear, in step with a20_kbc
    // below.
    s_->output_port = 0xCD;  // A20 off
    m_.core().cpu.a20_kbc = 0;
    keyboard_.power_on();
    mouse_.power_on();
    // The cleared irq1 and irq12 fields only record the levels. update_irqs acts on a difference
    // from them, so the lines themselves must be low here too.
    keyboard_irq_.set(false);
    aux_irq_.set(false);
}

// A processor reset leaves the controller running: its password and security stay.
void Kbc8042::reset() {
    KbcSecurityState kept = s_->security;
    power_on();
    s_->security = kept;
}

// Holds for the state before the access: the 00h that ends a load clears awaiting, so asking after
// that write would miss it.
bool Kbc8042::secret_now(uint16_t port, bool write) const {
    if (port != kDataPort) return false;
    if (write) return s_->awaiting == kPasswordLoad;
    return s_->security.locked != 0;
}

// Worked out afresh from the state on each read. With the system flag set and a data write last, a
// waiting keyboard byte gives 15h and a mouse byte 35h.
uint8_t Kbc8042::status() const {
    uint8_t st = kStatusNotInhibited;
    if (s_->source != uint8_t(KbcSource::none)) st |= kStatusOutputFull;
    if (faults_.input_stuck) st |= kStatusInputFull;
    if (s_->system_flag) st |= kStatusSystemFlag;
    if (s_->last_was_command) st |= kStatusLastWasCommand;
    if (s_->source == uint8_t(KbcSource::aux)) st |= kStatusAuxData;
    return st;
}

uint8_t Kbc8042::in8(uint16_t port) {
    if (dead_) return 0xFF;
    // A read that finds nothing new is a poll of the keyboard: the key-script feed hears of it.
    // The status counts only while it shows the controller idle (the feed itself waits for both
    // devices to have nothing on its way). A read of the data port is no poll: it takes a key, or
    // it is a step of the program's exchange with the chip.
    if (port == kStatusPort) {
        uint8_t st = status();
        if (!(st & (kStatusOutputFull | kStatusInputFull))) m_.report_empty_input(InputWait::poll);
        return st;
    }
    // Kept before fill_output can replace it. With the buffer empty this is still the last byte
    // read, and the block below is passed over.
    uint8_t v = s_->output;
    // Goes before output_is_key is cleared, since that flag tells a key taken from any other read.
    m_.report_empty_input(s_->output_is_key ? InputWait::taken : InputWait::exchange);
    if (s_->source != uint8_t(KbcSource::none)) {
        bool from_device = s_->source != uint8_t(KbcSource::controller);
        s_->output_is_key = 0;
        s_->source = uint8_t(KbcSource::none);
        if (from_device) {
            // Only device bytes start the pause. A read at 1,000,000 ns holds the next device byte
            // until 1,500,000 ns; meanwhile the buffer is empty and its interrupt line low.
            // next_event has changed, hence the reschedule.
            s_->refill_at_ns = m_.now() + kNextByteDelayNs;
            m_.reschedule();
        }
        // A queued controller answer still enters at once, because fill_output looks at replies
        // before the pause.
        fill_output();
        update_irqs();
    }
    return v;
}

std::string Kbc8042::state_damage() const {
    if (!s_->replies.in_range() || !s_->keyboard.replies.in_range() || !s_->keyboard.keys.in_range() ||
        !s_->mouse.replies.in_range() || s_->keyboard.held_make_len > 4 || s_->keyboard.held_break_len > 4)
        return "a keyboard controller queue is out of range";
    return {};
}

// Zero means nothing pending in both times, so a plain minimum would be wrong: refill 0 with due
// 900 gives 900, refill 500 with due 900 gives 500, and two zeros give kNever.
uint64_t Kbc8042::next_event() const {
    uint64_t due = keyboard_.next_due();
    uint64_t refill = s_->refill_at_ns;
    if (!due) return refill ? refill : kNever;
    return refill ? std::min(refill, due) : due;
}

void Kbc8042::on_event(uint64_t time_ns) {
    // Cleared before fill_output, which would otherwise go on withholding the byte. An event for
    // the keyboard's own timing can come earlier, and then the pause stays.
    if (s_->refill_at_ns && s_->refill_at_ns <= time_ns) s_->refill_at_ns = 0;
    keyboard_.on_time(time_ns);
    m_.reschedule();
    fill_output();
    update_irqs();
}

void Kbc8042::out8(uint16_t port, uint8_t v) {
    if (dead_) return;
    s_->last_was_command = port == kCommandPort;
    if (port == kCommandPort) {
        command(v);
    } else if (s_->awaiting) {
        data(v);
    } else {
        keyboard_.receive(v, m_.now());
    }
    // Needed after every kind of write: an answer may have been queued, a key let in by enabling
    // the interface, or an interrupt mask changed while a byte waits.
    fill_output();
    update_irqs();
}

void Kbc8042::reply(uint8_t v) {
    s_->replies.push(v);
}

void Kbc8042::command(uint8_t cmd) {
    // A command drops a data byte still awaited: after D1h then AEh, the next byte at 60h goes to
    // the keyboard, not the output port.
    s_->awaiting = 0;
    // The query lasts for one command only, so the flag is cleared now and its old value used
    // below. Another command between CFh and 83h cancels it.
    const bool maker_query = s_->maker_query;
    s_->maker_query = 0;
    if (maker_ && cmd == kMakerQuery) {
        s_->maker_query = 1;
        return;
    }
    if (maker_query && cmd == kMakerAuxPlug) {
        reply(mouse_.device() == AuxDevice::loopback ? 0x00 : 0x01);
        return;
    }
    if (cmd >= kReadRam && cmd < kReadRam + 0x20) {
        // The low five bits are the address: 33h reads RAM 13h.
        reply(s_->ram[cmd & 0x1F]);
        return;
    }
    if (cmd == kPasswordLoad) {
        s_->awaiting = cmd;
        // Starts over any unfinished load; the installed password is untouched until the closing
        // 00h.
        s_->security.load_length = 0;
        return;
    }
    if ((cmd >= kWriteRam && cmd < kWriteRam + 0x20) || cmd == kWriteOutputPort || cmd == kWriteAux) {
        s_->awaiting = cmd;
        return;
    }
    if (cmd >= kPulseOutput) {
        // FEh resets the machine and FFh does nothing; bits 1 to 3 have no effect here.
        if (!(cmd & kResetLine)) request_machine_reset(m_);
        return;
    }
    switch (cmd) {
        case kAuxDisable:
            // Recorded for the command byte only: fill_output does not test it, so mouse answers
            // still come through.
            s_->ram[0] |= kAuxOff;
            break;
        case kAuxEnable:
            s_->ram[0] &= uint8_t(~kAuxOff);
            break;
        case kAuxTest:  // clock and data lines good
            reply(faults_.aux_test_reply.value_or(kInterfaceTestPassed));
            break;
        case kSelfTest:
            // Set even when the fault keeps the answer back.
            s_->system_flag = 1;
            if (!faults_.self_test_silent) reply(faults_.self_test_reply.value_or(kSelfTestPassed));
            break;
        case kKeyboardTest:
            reply(kInterfaceTestPassed);
            break;
        case kKeyboardDisable:
            s_->ram[0] |= kKbdOff;
            break;
        case kKeyboardEnable:
            s_->ram[0] &= uint8_t(~kKbdOff);
            break;
        case kPasswordCheck:
            if (!password_silent_) reply(s_->security.length ? kPasswordInstalled : kNoPassword);
            break;
        case kSecurityOn:
            if (s_->security.length) set_security(true);
            break;
        case kReadInputPort:
            reply(input_port_);
            break;
        case kReadOutputPort: {
            // Bits 1, 4 and 5 come from the live state, not from the last value written. A stored
            // CDh with A20 on and a keyboard byte waiting reads as DFh.
            uint8_t p = uint8_t((s_->output_port & ~(kA20 | kOutputKeyboardFull | kOutputAuxFull)) |
                                (m_.core().cpu.a20_kbc ? kA20 : 0));
            if (s_->source == uint8_t(KbcSource::keyboard)) p |= kOutputKeyboardFull;
            if (s_->source == uint8_t(KbcSource::aux)) p |= kOutputAuxFull;
            reply(p);
            break;
        }
        case kA20Off:
            write_output_port(uint8_t(s_->output_port & ~kA20));
            break;
        case kA20On:
            write_output_port(uint8_t(s_->output_port | kA20));
            break;
        default:
            // Not answered: the maker's own commands come with the modules that use them.
            break;
    }
}

void Kbc8042::data(uint8_t v) {
    uint8_t cmd = s_->awaiting;
    s_->awaiting = 0;
    if (cmd == kPasswordLoad) {
        password_byte(v);
    } else if (cmd == kWriteOutputPort) {
        write_output_port(v);
    } else if (cmd == kWriteAux) {
        mouse_.receive(v);  // it gets through while the aux interface is off, and its answers come
    } else {
        s_->ram[cmd & 0x1F] = v;
        // The status shows this separate flag, which AAh can set without touching RAM 00h.
        if (cmd == kWriteCommandByte) s_->system_flag = (v & kSystemFlag) ? 1 : 0;
    }
}

// A5h's data: codes until the 00h that installs them. Codes past the controller's room are dropped.
void Kbc8042::password_byte(uint8_t v) {
    KbcSecurityState& sec = s_->security;
    if (v == 0) {
        // The length says how many codes count. A 00h straight after A5h installs length 0, which
        // is no password.
        std::copy_n(sec.load, kKbcPasswordMax, sec.password);
        sec.length = sec.load_length;
        sec.load_length = 0;
        std::fill(std::begin(sec.load), std::end(sec.load), uint8_t(0));
        return;
    }
    if (sec.load_length < kKbcPasswordMax) sec.load[sec.load_length++] = v;
    // data cleared awaiting before the call, so it is set again to keep the load open, also after
    // a dropped code.
    s_->awaiting = kPasswordLoad;
}

void Kbc8042::set_security(bool on) {
    KbcSecurityState& sec = s_->security;
    sec.locked = on;
    // Each change of state starts the match from the first code.
    sec.matched = 0;
    uint8_t note = s_->ram[on ? kRamSecurityOnByte : kRamSecurityOffByte];
    // Left for fill_output, which passes it on as a keyboard byte, ahead of keys but behind the
    // answers.
    if (note != 0x00 && note != 0xFF) sec.note = note;
}

// With the password 1Eh 30h, typing 1Eh 1Eh 30h succeeds: the second 1Eh fails against 30h but
// counts as a new first code, and 30h completes it.
void Kbc8042::match_key(uint8_t code) {
    KbcSecurityState& sec = s_->security;
    if (code == 0xE0 || code == 0xE1 || (code & 0x80)) return;
    if (code == s_->ram[kRamIgnoredCode1] || code == s_->ram[kRamIgnoredCode2]) return;
    if (code == sec.password[sec.matched]) {
        if (++sec.matched == sec.length) set_security(false);
    } else {
        sec.matched = code == sec.password[0] ? 1 : 0;
        if (sec.matched == sec.length) set_security(false);
    }
}

void Kbc8042::write_output_port(uint8_t v) {
    s_->output_port = v;
    m_.core().cpu.a20_kbc = (v & kA20) ? 1 : 0;
    if (!(v & kResetLine)) request_machine_reset(m_);
}

// Order of entry: controller answers, keyboard answers, mouse answers, the security byte, then
// keys. The pause holds back all but the first. The match runs even with the buffer full, and
// stops as soon as the password turns security off, leaving later keys for the host.
void Kbc8042::fill_output() {
    // Withheld while security is on: the keyboard's bytes go to the match, none to the host.
    while (s_->security.locked && keyboard_.key_waiting()) match_key(keyboard_.take_key());
    if (s_->source != uint8_t(KbcSource::none)) return;
    if (!s_->replies.empty()) {
        s_->output = s_->replies.pop();
        s_->source = uint8_t(KbcSource::controller);
    } else if (s_->refill_at_ns) {
        // the keyboard's next byte is still on its way
    } else if (keyboard_.reply_waiting()) {
        s_->output = keyboard_.take_reply();
        s_->source = uint8_t(KbcSource::keyboard);
    } else if (mouse_.reply_waiting()) {
        s_->output = mouse_.take_reply();
        s_->source = uint8_t(KbcSource::aux);
    } else if (s_->security.note) {
        s_->output = s_->security.note;
        s_->source = uint8_t(KbcSource::keyboard);
        s_->security.note = 0;
    } else if (s_->security.locked) {
        // nothing from the keyboard
    } else if (!(s_->ram[0] & kKbdOff) && keyboard_.key_waiting()) {
        s_->output = keyboard_.take_key();
        s_->source = uint8_t(KbcSource::keyboard);
        // Set nowhere else, so in8 reports answers and the security byte as part of an exchange.
        s_->output_is_key = 1;
    }
}

// The lines are touched only when a level changes. With command byte 45h a mouse byte leaves IRQ
// 12 low, unless its fault is always; even then it needs a waiting mouse byte.
void Kbc8042::update_irqs() {
    bool irq1 = s_->source == uint8_t(KbcSource::keyboard) && (s_->ram[0] & kKbdInterrupt) &&
                faults_.irq1 != IrqFault::never;
    bool irq12 = s_->source == uint8_t(KbcSource::aux) &&
                 (faults_.irq12 == IrqFault::always ||
                  (faults_.irq12 == IrqFault::none && (s_->ram[0] & kAuxInterrupt)));
    if (irq1 != bool(s_->irq1)) {
        s_->irq1 = irq1;
        keyboard_irq_.set(irq1);
    }
    if (irq12 != bool(s_->irq12)) {
        s_->irq12 = irq12;
        aux_irq_.set(irq12);
    }
}

void Kbc8042::type_bytes(std::span<const uint8_t> scan_bytes) {
    if (dead_) return;
    keyboard_.type(scan_bytes);
    fill_output();
    update_irqs();
}

void Kbc8042::key_down(std::span<const uint8_t> make) {
    if (dead_) return;
    keyboard_.key_down(make, m_.now());
    // A pressed key brings timed repeats, so the next event time has to be asked for again.
    m_.reschedule();
    fill_output();
    update_irqs();
}

void Kbc8042::key_up(std::span<const uint8_t> brk) {
    if (dead_) return;
    keyboard_.key_up(brk);
    m_.reschedule();
    fill_output();
    update_irqs();
}

void Kbc8042::key_hold(std::span<const uint8_t> make, std::span<const uint8_t> brk, uint64_t duration_ns) {
    if (dead_) return;
    keyboard_.key_hold(make, brk, duration_ns, m_.now());
    m_.reschedule();
    fill_output();
    update_irqs();
}

void Kbc8042::mouse_move_to_cell(int col, int row, int per_column, int per_row) {
    Ps2MouseState& ms = s_->mouse;
    // A negative cell means no move yet. A first move to column 42, row 10 at 8 and 16 counts a
    // cell gives 16 right and 32 up.
    const int from_col = ms.cell_x < 0 ? 40 : ms.cell_x, from_row = ms.cell_y < 0 ? 12 : ms.cell_y;
    mouse_.move_by((col - from_col) * per_column, (from_row - row) * per_row);
    ms.cell_x = int16_t(col);
    ms.cell_y = int16_t(row);
}

// A controller answer in the output buffer does not count as busy.
bool Kbc8042::keyboard_quiet() const {
    return keyboard_.idle() && !mouse_.reply_waiting() && s_->source != uint8_t(KbcSource::keyboard) &&
           s_->source != uint8_t(KbcSource::aux);
}

}  // namespace pcsim
