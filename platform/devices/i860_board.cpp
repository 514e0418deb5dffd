/*
 * Models the i860 board by its effects: the program texts in memory are compared with the known
 * ones, and the main program's commands are then carried out here in C++. A rise of C02h bit 5
 * sets start_ns, which next_event() reports; on_event() then calls start(), which reads the
 * command from the mailbox. Commands that finish at once write their status there, while a waiting
 * one stays in s_->command for out8() or rtc_periods() to move on. finish() derives the status
 * from s_->command, so the command may be cleared only after it.
 */
#include "platform/devices/i860_board.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/devices/i860_programs.hpp"
#include "platform/devices/named_fault.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/sysboard.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace i860;

namespace {

constexpr uint8_t kNoCommand = 0xFF;
constexpr uint8_t kPortTestValue = 0x55;
constexpr uint8_t kMemtestPatterns[] = {0x00, 0xFF, 0x55, 0xAA};

constexpr std::pair<std::string_view, I860Board::Fault> kFaults[] = {
    {"no_answer", I860Board::Fault::no_answer},
    {"hang", I860Board::Fault::hang},
    {"reports_failure", I860Board::Fault::reports_failure},
    {"add_wrong", I860Board::Fault::add_wrong},
    {"attention_masked", I860Board::Fault::attention_masked},
    {"attention_dead", I860Board::Fault::attention_dead},
    {"rtc_unrouted", I860Board::Fault::rtc_unrouted},
    {"rtc_half", I860Board::Fault::rtc_half},
    {"no_irq", I860Board::Fault::no_irq},
    {"c03_wrong", I860Board::Fault::c03_wrong},
    {"memtest_byte", I860Board::Fault::memtest_byte},
    {"bad_status", I860Board::Fault::bad_status},
};

}  // namespace

I860Board::Fault I860Board::fault_of(const Profile& p) {
    return named_fault(p.root(), "i860", kFaults, "an i860 fault").value_or(Fault::none);
}

bool I860Board::present(const Profile& p) {
    const ProfileTable& root = p.root();
    if (std::optional<ProfileTable> t = root.table("i860")) t->check_keys({"present"});
    // Called for its check alone: an unknown fault name is refused even where the board is absent.
    fault_of(p);
    return root.get_bool("i860.present", false);
}

I860Board::I860Board(Machine& m, I860BoardState* s) : m_(m), s_(s), fault_(fault_of(m.profile())) {}

// C03h is left out of the two claimed ranges, so it stays with its own device. The RTC must
// already have been added, or no callback is registered and command 2 never counts.
void I860Board::claim(Machine& m) {
    m.bus().claim(kC02, kC02, this);
    m.bus().claim(kC04, kC06, this);
    if (Rtc* rtc = m.find_device<Rtc>()) rtc->on_periods([this](uint64_t n) { rtc_periods(n); });
}

void I860Board::power_on() {
    *s_ = {};
    // Zero would be wrong for these three: command 0 is ADD, and a start_ns of 0 is a time already
    // reached.
    s_->c06 = kC06AttentionMask;
    s_->command = kNoCommand;
    s_->start_ns = kNever;
}

uint8_t I860Board::in8(uint16_t port) {
    switch (port) {
        case kC02:
            return s_->c02;
        case kC06:
            return s_->c06;
        default:
            return 0x00;  // C04h, C05h
    }
}

void I860Board::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case kC02: {
            // Both edges are worked out before c02 is overwritten. A write that keeps bit 5, such
            // as 25h after 20h, only stores its value and disturbs no running command.
            bool rise = !(s_->c02 & kC02Run) && (v & kC02Run);
            bool fall = (s_->c02 & kC02Run) && !(v & kC02Run);
            s_->c02 = v;
            if (fall) hold();
            if (rise) {
                s_->start_ns = m_.now() + kStartNs;
                m_.reschedule();
            }
            return;
        }
        case kC04:
            if (!(v & kC04Attention) || s_->command != 1 || fault_ == Fault::attention_dead) return;
            if ((s_->c06 & kC06AttentionMask) && fault_ != Fault::attention_masked) return;
            count();
            return;
        case kC05: {
            // Read before set_line() clears it. A write to C05h while the line is low must not
            // complete anything.
            bool was_up = s_->line != 0;
            set_line(false);
            if (was_up && s_->command == 3) {
                finish(true);
                s_->command = kNoCommand;
            }
            return;
        }
        case kC06:
            s_->c06 = v & kC06AttentionMask;
            return;
        default:
            return;
    }
}

// Cancels a pending start as well as a running command. The mailbox is left alone, so the last
// count and status stay readable.
void I860Board::hold() {
    s_->start_ns = kNever;
    s_->command = kNoCommand;
    set_line(false);
    m_.reschedule();
}

void I860Board::set_line(bool high) {
    if (high) {
        // The selection is sampled as the line rises and kept as IRQ plus one, so lowering it
        // releases the same IRQ even if C00h has changed since. C00h bits 2-3 = 01b give index 1,
        // IRQ 11, stored as 12.
        int irq = kIrqOfSelection[(m_.quiet_in8(kBoardC00) & kC00IrqMask) >> kC00IrqShift];
        s_->line = uint8_t(irq + 1);
        m_.set_irq(irq, true);
    } else if (s_->line) {
        int irq = s_->line - 1;
        s_->line = 0;
        m_.set_irq(irq, false);
    }
}

uint16_t I860Board::word(uint32_t at) const {
    return uint16_t(m_.mem().read8(at) | m_.mem().read8(at + 1) << 8);
}

void I860Board::put_word(uint32_t at, uint16_t v) {
    m_.mem().write8(at, uint8_t(v));
    m_.mem().write8(at + 1, uint8_t(v >> 8));
}

bool I860Board::programs_loaded() const {
    std::span<const uint8_t> reset = reset_text();
    for (size_t i = 0; i < reset.size(); ++i) {
        if (std::find(std::begin(kResetPatch), std::end(kResetPatch), i) != std::end(kResetPatch)) continue;
        if (m_.mem().read8(kShadow + uint32_t(i)) != reset[i]) return false;
    }
    // Rebuilds the main program's address from the patched bytes, lowest first: 10h, 00h, 06h, 00h
    // give 60010h.
    uint32_t p = 0;
    for (int b = 0; b < 4; ++b) p |= uint32_t(m_.mem().read8(kShadow + uint32_t(kResetPatch[b]))) << (8 * b);
    std::span<const uint8_t> main = main_text();
    for (size_t i = 0; i < main.size(); ++i) {
        if (m_.mem().read8(p + uint32_t(i)) != main[i]) return false;
    }
    return true;
}

std::string I860Board::state_damage() const {
    bool line_ok = s_->line == 0 || std::find(std::begin(kIrqOfSelection), std::end(kIrqOfSelection),
                                              s_->line - 1) != std::end(kIrqOfSelection);
    if (!line_ok || (s_->command > 5 && s_->command != kNoCommand))
        return "the i860 board's command or line is out of range";
    return {};
}

void I860Board::on_event(uint64_t t) {
    if (t < s_->start_ns) return;
    // Cleared first, so one rise of bit 5 gives one start.
    s_->start_ns = kNever;
    start();
}

void I860Board::start() {
    if (fault_ == Fault::no_answer || !programs_loaded()) return;
    uint16_t t = word(kMailbox);
    if (t > 5) return;
    // Acknowledges the command before running it: 3 becomes F3F3h. A number above 5 has already
    // returned, leaving the mailbox word as it was.
    put_word(kMailbox, uint16_t(0xF0F0 + 0x0101 * t));
    if (fault_ == Fault::hang) return;
    s_->command = uint8_t(t);
    switch (t) {
        case 0: {
            uint16_t pages = word(kMailbox + 4);
            for (uint32_t k = 0; k < pages; ++k) {
                uint16_t v = uint16_t(k == 1 && fault_ == Fault::add_wrong ? k + 1 : k);
                put_word(kAddBase + kAddStride * k, v);
            }
            finish(true);
            break;
        }
        case 1:
        case 2:
            put_word(kMailbox + 4, 0);
            s_->half = 0;
            return;  // counts until held
        case 3:
            if (fault_ == Fault::no_irq) {
                finish(true);
                break;
            }
            set_line(true);
            return;  // until C05h is written
        case 4:
            porttest();
            break;
        case 5:
            memtest();
            break;
        default:
            break;
    }
    s_->command = kNoCommand;
}

void I860Board::finish(bool passed) {
    // Command 4 gives F4h on a pass and FFF4h on a failure; command 5 fails with FFF4h too, not
    // FFF5h. The bad_status fault comes last and overrides either.
    uint16_t t = s_->command;
    uint16_t status = uint16_t(0xF0 + t);
    if (!passed || fault_ == Fault::reports_failure) status = t == 5 ? kMemtestFailed : uint16_t(kFailed + t);
    if (fault_ == Fault::bad_status) status = kBadStatus;
    put_word(kMailbox, status);
}

void I860Board::count() {
    // The count lives only in the mailbox, so it continues from whatever word is there and wraps
    // from FFFFh to 0.
    put_word(kMailbox + 4, uint16_t(word(kMailbox + 4) + 1));
    finish(true);
}

void I860Board::rtc_periods(uint64_t n) {
    if (s_->command != 2) return;
    bool routed = m_.quiet_in8(kBoardC01) & kC01RtcToI860;
    if (!routed && fault_ != Fault::rtc_unrouted) return;
    for (uint64_t i = 0; i < n; ++i) {
        // The parity outlasts the call, so batches of periods join up. From 0 the first period
        // counts and the second is skipped: five periods give three counts.
        s_->half ^= 1;
        if (fault_ == Fault::rtc_half && !s_->half) continue;
        count();
    }
}

void I860Board::porttest() {
    uint16_t port = word(kMailbox + 4);
    uint8_t v = m_.quiet_in8(port);
    if (port == kBoardC03 && fault_ == Fault::c03_wrong) v ^= 0x01;
    if (v == kPortTestValue) {
        finish(true);
        return;
    }
    // The value replaces the port number at 204h, so the port must be written again before another
    // run.
    put_word(kMailbox + 4, v);
    put_word(kMailbox + 6, kPortTestValue);
    finish(false);
}

void I860Board::memtest() {
    // Rounds up to a multiple of 16: 71001h + 0Fh = 71010h, while 71010h stays as it is.
    uint32_t at = (uint32_t(word(kMailbox + 6)) << 16 | word(kMailbox + 4)) + 15;
    at &= ~uint32_t(15);
    auto read = [&](uint32_t i) {
        return i == 0 && fault_ == Fault::memtest_byte ? uint8_t(0) : m_.mem().read8(at + i);
    };
    auto pass = [&](auto pattern_of) {
        // The whole block is written before any byte is compared, so a write that disturbs another
        // byte of the block can show up.
        for (uint32_t i = 0; i < kMemtestBytes; ++i) m_.mem().write8(at + i, pattern_of(i));
        for (uint32_t i = 0; i < kMemtestBytes; ++i) {
            uint8_t want = pattern_of(i), got = read(i);
            if (got == want) continue;
            put_word(kMailbox + 4, got);
            put_word(kMailbox + 6, want);
            return false;
        }
        return true;
    };
    for (uint8_t p : kMemtestPatterns) {
        if (!pass([p](uint32_t) { return p; })) return finish(false);
    }
    // Runs last, so a buffer that passed is left holding each address's low byte.
    if (!pass([at](uint32_t i) { return uint8_t(at + i); })) return finish(false);
    finish(true);
}

}  // namespace pcsim
