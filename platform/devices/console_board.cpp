/*
 * Acts as the panel's end of a serial link. Frames from the UART enter through transmitted, which
 * pairs a command with its data byte; execute then changes the shared state and queues the answer;
 * on_event hands the queued bytes back to the UART one character time apart. The pending command,
 * the reply queue and its due time all live in the shared state, and a due time of zero means no
 * reply is under way. Configured faults bend the answers, while the commands still take effect.
 */
#include "platform/devices/console_board.hpp"

#include <cstring>
#include <optional>

#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// These commands wait for one more frame; all others run at once with data 0.
bool takes_data(uint8_t cmd) {
    switch (cmd) {
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x60:
        case 0x61:
            return true;
        default:
            return false;
    }
}

uint8_t byte_in_range(const ProfileTable& t, std::string_view key, int64_t fallback) {
    int64_t v = t.get_int(key, fallback);
    if (v < 0 || v > 255) t.fail(key, "expected 0 to 255, not " + std::to_string(v));
    return uint8_t(v);
}

}  // namespace

// Without a section the board keeps its default of not present, yet the faults are still read and
// checked.
ConsoleBoardConfig console_board_config(const ProfileTable& root, bool* has_section) {
    ConsoleBoardConfig c;
    std::optional<ProfileTable> t = root.table("console_board");
    *has_section = t.has_value();
    if (t) {
        t->check_keys({"present", "revision", "ups", "ups_reading"});
        c.present = t->get_bool("present", true);
        c.revision = byte_in_range(*t, "revision", 0x14);
        c.ups = t->get_bool("ups", true);
        c.ups_reading = byte_in_range(*t, "ups_reading", 100);
    }
    std::optional<ProfileTable> f = root.table("faults");
    if (!f) return c;
    if (std::optional<std::string> v = f->find_string("cib")) {
        static constexpr std::pair<const char*, CibFault> kWords[] = {
            {"none", CibFault::none},       {"identify_wrong", CibFault::identify_wrong},
            {"no_uart", CibFault::no_uart}, {"silent", CibFault::silent},
            {"chatter", CibFault::chatter}, {"transmitter_stuck", CibFault::transmitter_stuck}};
        bool known = false;
        for (const auto& [word, fault] : kWords) {
            if (*v == word) {
                c.fault = fault;
                known = true;
            }
        }
        if (!known)
            f->fail("cib",
                    "expected \"identify_wrong\", \"no_uart\", \"silent\", \"chatter\" or "
                    "\"transmitter_stuck\", not \"" +
                        *v + "\"");
    }
    if (std::optional<ProfileTable> s = f->table("cib_ram_stuck")) {
        s->check_keys({"address", "bit", "value"});
        // A missing key becomes -1, which the range checks below refuse, so all three are
        // required.
        int64_t a = s->get_int("address", -1), bit = s->get_int("bit", -1), value = s->get_int("value", -1);
        if (a < 0 || a > 79) s->fail("address", "expected 0 to 79");
        if (bit < 0 || bit > 7) s->fail("bit", "expected 0 to 7");
        if (value < 0 || value > 1) s->fail("value", "expected 0 or 1");
        c.ram_stuck_address = int(a);
        // Bit 3 gives the mask 08h.
        c.ram_stuck_mask = uint8_t(1u << bit);
        c.ram_stuck_value = uint8_t(value);
    }
    return c;
}

void ConsoleBoard::power_on() {
    *s_ = {};
    // Must follow the clearing of the state, which leaves zeros where the panel needs blanks.
    std::memset(s_->display, 0x20, sizeof s_->display);
    s_->display_on = 1;
    s_->volume = 3;
    s_->ups_reading = cfg_.ups_reading;
    own_indication();
}

// Rebuilds the LEDs from the saved password LEDs. The saved copy never holds the battery-low bit,
// which is derived here from the revision and the other three.
void ConsoleBoard::own_indication() {
    s_->leds = s_->saved_leds;
    if (cfg_.revision >= 0x14 && !(s_->leds & (cib::kLedKeyboard | cib::kLedSystem | cib::kLedNetwork)))
        s_->leds |= cib::kLedBatteryLow;
}

uint8_t ConsoleBoard::read_display(uint8_t address) const {
    uint8_t v = s_->display[address % 80];
    // The default of -1 matches no address, so without the fault the cell is returned as stored.
    if (address == cfg_.ram_stuck_address)
        v = uint8_t((v & ~cfg_.ram_stuck_mask) | (cfg_.ram_stuck_value ? cfg_.ram_stuck_mask : 0));
    return v;
}

void ConsoleBoard::reply(uint8_t v) {
    // A byte that finds the queue full is dropped.
    if (s_->reply_count < sizeof s_->reply) s_->reply[(s_->reply_head + s_->reply_count++) % 8] = v;
}

// Works as a two-step machine. 23h sets data_needed, and a following 8Ah is stripped to 0Ah and
// moves the address to 10. While data is awaited, the next accepted frame is taken as that data,
// even if it looks like a command. Frames in another format are dropped without disturbing the
// wait.
void ConsoleBoard::transmitted(const SerialFrame& f, uint64_t at_ns) {
    if (!cfg_.present || f.format != cib::kLinkFormat || f.divisor != cib::kLinkDivisor) return;
    if (s_->data_needed) {
        s_->data_needed = 0;
        // 21h keeps bit 7, so it can write character codes from 80h up.
        uint8_t data = s_->command == 0x21 ? f.data : uint8_t(f.data & 0x7F);
        execute(s_->command, data, at_ns);
        return;
    }
    if (f.data & 0x80) return;  // a data byte without its command
    s_->command = f.data;
    if (takes_data(f.data)) {
        s_->data_needed = 1;
        return;
    }
    execute(f.data, 0, at_ns);
}

void ConsoleBoard::execute(uint8_t cmd, uint8_t data, uint64_t at_ns) {
    uint8_t answer = 0;
    switch (cmd) {
        case 0x01:
            std::memset(s_->display, 0x20, sizeof s_->display);
            s_->address = 0;
            s_->shift = 0;
            s_->target_cg = 0;
            break;
        case 0x0C:
            s_->display_on = 1;
            break;
        case 0x18:
            s_->shift = uint8_t((s_->shift + 1) % 80);
            break;
        case 0x1C:
            // Adding 79 steps back by one modulo 80 without going below zero: 0 becomes 79.
            s_->shift = uint8_t((s_->shift + 79) % 80);
            break;
        case 0x20:
        case 0x21:
            // 22h and 23h choose the target, and both targets share the one address register.
            if (s_->target_cg) {
                s_->cgram[s_->address % 64] = data;
                s_->address = uint8_t((s_->address + 1) % 64);
            } else {
                s_->display[s_->address % 80] = data;
                s_->address = uint8_t((s_->address + 1) % 80);
            }
            break;
        case 0x22:
            s_->address = uint8_t(data % 64);
            s_->target_cg = 1;
            break;
        case 0x23:
            s_->address = uint8_t(data % 80);
            s_->target_cg = 0;
            break;
        case 0x31: {
            uint8_t ch = read_display(s_->address);
            s_->address = uint8_t((s_->address + 1) % 80);
            answer = uint8_t(ch >> 4);
            // The high nibble is queued here and the low one by the common reply below, so "A"
            // (41h) answers 04h, then 01h. The silent fault is tested here too because the common
            // test comes later.
            if (cfg_.fault != CibFault::silent) reply(answer);
            answer = uint8_t(ch & 0x0F);
            break;
        }
        case 0x40:
            answer = cfg_.fault == CibFault::identify_wrong ? 0x54 : cib::kIdentifyReply;
            break;
        case 0x42:
            answer = cfg_.revision;
            break;
        case 0x43:
            answer = uint8_t(s_->buttons & 0x0F);
            // Buttons marked in clicks are released after one report; the others stay pressed.
            s_->buttons = uint8_t(s_->buttons & ~s_->clicks);  // a click, once reported, is over
            s_->clicks = 0;
            break;
        case 0x44:
            // Only the first 44h takes the snapshot; a repeat would save the test's own display
            // over it.
            if (!s_->test_mode) {
                std::memcpy(s_->saved_display, s_->display, sizeof s_->display);
                s_->saved_leds = uint8_t(s_->leds & ~cib::kLedBatteryLow);
            }
            s_->test_mode = 1;
            break;
        case 0x45:
            // Without a preceding 44h there is no snapshot to restore, so the display is left
            // alone.
            if (s_->test_mode) std::memcpy(s_->display, s_->saved_display, sizeof s_->display);
            s_->test_mode = 0;
            own_indication();
            break;
        case 0x46:
            answer = cfg_.ups ? 0x02 : 0x00;
            break;
        case 0x47:
        case 0x48:
        case 0x49:
        case 0x4A:
        case 0x4B:
        case 0x4C: {
            // Each LED has an off and an on command in turn: 47h clears bit 0, 48h sets it, and
            // 4Ch sets bit 2.
            uint8_t led = uint8_t(1u << ((cmd - 0x47) / 2));
            bool on = (cmd - 0x47) % 2;
            s_->leds = uint8_t(on ? (s_->leds | led) : (s_->leds & ~led));
            // Changes made in test mode are not saved, so 45h undoes them.
            if (!s_->test_mode) s_->saved_leds = uint8_t(s_->leds & ~cib::kLedBatteryLow);
            // Battery-low is cleared first and relit only if the three password LEDs are now off.
            s_->leds &= uint8_t(~cib::kLedBatteryLow);
            if (cfg_.revision >= 0x14 && !(s_->leds & 0x07)) s_->leds |= cib::kLedBatteryLow;
            break;
        }
        case 0x60:
            answer = s_->ups_reading;
            break;
        case 0x61:
            s_->volume = uint8_t((data >> 1) & 0x07);
            break;
        default:
            break;
    }
    // 40h is exempt from the faults below, so the board can still be identified.
    const bool after_identify = cmd == 0x40;
    // The command has already taken effect; only its answer is lost.
    if (!after_identify && cfg_.fault == CibFault::silent) return;
    if (!after_identify && cfg_.fault == CibFault::transmitter_stuck)
        link_.state().peripheral_flags |= Uart::kStuckFromNow;
    reply(answer);
    if (!after_identify && cfg_.fault == CibFault::chatter) {
        for (int i = 0; i < 5; ++i) reply(uint8_t(0xA0 + i));
    }
    // Starts the timer only when no reply is under way. Answers queued behind earlier bytes keep
    // the running schedule.
    if (s_->reply_count && !s_->reply_at_ns)
        s_->reply_at_ns = at_ns + serial_character_ns(cib::kLinkFormat, cib::kLinkDivisor);
}

uint64_t ConsoleBoard::next_event() const {
    return s_->reply_count ? s_->reply_at_ns : kNever;
}

// Each due time is counted from the previous one rather than from now, so a late call delivers the
// whole backlog without drift. Emptying the queue resets the time to 0, which lets the next answer
// start the timer again.
void ConsoleBoard::on_event(uint64_t now) {
    const uint64_t step = serial_character_ns(cib::kLinkFormat, cib::kLinkDivisor);
    while (s_->reply_count && s_->reply_at_ns <= now) {
        uint8_t v = s_->reply[s_->reply_head];
        s_->reply_head = uint8_t((s_->reply_head + 1) % 8);
        --s_->reply_count;
        link_.receive({v, cib::kLinkFormat, cib::kLinkDivisor});
        s_->reply_at_ns = s_->reply_count ? s_->reply_at_ns + step : 0;
    }
}

std::string ConsoleBoard::visible_text() const {
    std::string out;
    // The window wraps around the 80 cells: a shift of 70 shows cells 70-79, then 0-13. Cells are
    // read directly, so a stuck display bit does not appear here.
    for (int i = 0; i < cib::kVisible; ++i) out += char(s_->display[(s_->shift + i) % 80]);
    return out;
}

}  // namespace pcsim
