/*
 * Plays the keyboard's side of the link with two queues in the shared state, one for answers and
 * one for scan bytes. A received byte goes to `parameter` when an earlier command waits for one,
 * otherwise to `command`. A held key runs on two deadlines, the next repeat and the end of a timed
 * hold, where 0 means none; `next_due` gives the earlier one, and `on_time` has to be called for
 * the bytes to be queued.
 */
#include "platform/devices/ps2_keyboard.hpp"

#include <algorithm>

namespace pcsim {

using namespace ps2kbd;

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kTypematicUnitNs = 4'170'000;  // 4.17 ms

template <size_t N>
uint8_t copy_bytes(uint8_t (&to)[N], std::span<const uint8_t> from) {
    // Bytes beyond the array are cut off, and the returned length is what was really stored.
    size_t n = std::min(N, from.size());
    std::copy_n(from.begin(), n, to);
    return uint8_t(n);
}

}  // namespace

void Ps2Keyboard::power_on() {
    s_ = {};
    defaults();
    s_.scanning = 1;
}

// Leaves scanning, the LEDs and the queues alone, so callers set these themselves: F5h turns
// scanning off, F6h keeps it as it was.
void Ps2Keyboard::defaults() {
    s_.typematic = 0x2B;  // 10.9 characters a second after 500 ms
    s_.scan_set = 2;
}

void Ps2Keyboard::type(std::span<const uint8_t> scan_bytes) {
    for (uint8_t b : scan_bytes) {
        if (!s_.keys.push(b)) break;
    }
}

uint64_t Ps2Keyboard::repeat_period_ns() const {
    if (config_.rate_cps > 0) return 1'000'000'000ull / uint64_t(config_.rate_cps);
    uint8_t r = s_.typematic;
    // Rate byte 2Bh has bits 0-2 = 3 and bits 3-4 = 1, so the period is 11 x 2 x 4.17 ms = 91.74
    // ms, about 10.9 a second.
    return uint64_t(8 + (r & 7)) * (1ull << ((r >> 3) & 3)) * kTypematicUnitNs;
}

uint64_t Ps2Keyboard::repeat_delay_ns() const {
    // Bits 5-6 count steps of 250 ms from one: 2Bh has 1 there, which gives 500 ms.
    return uint64_t(((s_.typematic >> 5) & 3) + 1) * 250 * kMs;
}

void Ps2Keyboard::key_down(std::span<const uint8_t> make, uint64_t now) {
    type(make);
    s_.held_make_len = copy_bytes(s_.held_make, make);
    // A new press cancels the timed hold of an earlier key. `key_hold` relies on this order and
    // sets its own break and end time after calling here.
    s_.held_break_len = 0;
    s_.hold_end_ns = 0;
    s_.next_repeat_ns = s_.held_make_len ? now + repeat_delay_ns() : 0;
}

void Ps2Keyboard::key_up(std::span<const uint8_t> brk) {
    type(brk);
    s_.held_make_len = s_.held_break_len = 0;
    s_.next_repeat_ns = s_.hold_end_ns = 0;
}

void Ps2Keyboard::key_hold(std::span<const uint8_t> make, std::span<const uint8_t> brk, uint64_t duration_ns,
                           uint64_t now) {
    key_down(make, now);
    s_.held_break_len = copy_bytes(s_.held_break, brk);
    // At least 1 ns is added, so that a hold of no length starting at time 0 does not get the end
    // time 0, which means no hold.
    s_.hold_end_ns = now + std::max<uint64_t>(duration_ns, 1);
}

uint64_t Ps2Keyboard::next_due() const {
    uint64_t a = s_.next_repeat_ns, b = s_.hold_end_ns;
    // Zero has to be ruled out before the minimum is taken, or a missing deadline would win over a
    // real one.
    if (!a) return b;
    if (!b) return a;
    return std::min(a, b);
}

void Ps2Keyboard::on_time(uint64_t now) {
    // Repeats due before the hold ends go first; a repeat that finds keys still queued is lost.
    while (s_.next_repeat_ns && s_.next_repeat_ns <= now &&
           (!s_.hold_end_ns || s_.next_repeat_ns < s_.hold_end_ns)) {
        if (s_.keys.empty()) type({s_.held_make, s_.held_make_len});
        // The deadline moves on even when the repeat was dropped, so the loop ends and the rhythm
        // stays tied to the first repeat.
        s_.next_repeat_ns += repeat_period_ns();
    }
    if (s_.hold_end_ns && s_.hold_end_ns <= now) {
        uint8_t brk[4];
        uint8_t n = copy_bytes(brk, {s_.held_break, s_.held_break_len});
        // `key_up` clears both deadlines as well, so the break goes out once and the repeats stop.
        key_up({brk, n});
    }
}

void Ps2Keyboard::parameter(uint8_t command, uint8_t byte, uint64_t now) {
    // `receive` has already forgotten the command, so after this FEh the program must send the
    // command again before its parameter.
    if (command == config_.nak_parameter) {
        reply(kResend);
        return;
    }
    switch (command) {
        case kSetIndicators:
            s_.leds = byte & 7;
            reply(kAck);
            break;
        case kSetTypematic:
            s_.typematic = byte & 0x7F;
            // A key held meanwhile goes on repeating at the new rate.
            if (s_.next_repeat_ns) s_.next_repeat_ns = now + repeat_period_ns();
            reply(kAck);
            break;
        case kScanCodeSet:
            reply(kAck);
            if (byte == 0) {
                reply(s_.scan_set);
            } else if (byte <= 3) {
                // A set above 3 is acknowledged like the others but leaves the current set
                // unchanged.
                s_.scan_set = byte;
            }
            break;
        default:
            break;
    }
}

void Ps2Keyboard::receive(uint8_t byte, uint64_t now) {
    if (config_.device == KeyboardDevice::absent) return;
    if (config_.device == KeyboardDevice::loopback) {
        reply(byte == kReset ? kLoopbackReset : byte);
        return;
    }
    if (s_.awaiting) {
        uint8_t command = s_.awaiting;
        s_.awaiting = 0;
        parameter(command, byte, now);
        return;
    }
    if (byte == config_.nak_command) {
        reply(kResend);
        return;
    }
    command(byte);
}

void Ps2Keyboard::command(uint8_t byte) {
    switch (byte) {
        case kReset:
            s_.replies.clear();
            s_.keys.clear();
            defaults();
            s_.leds = 0;
            s_.scanning = 1;
            s_.next_repeat_ns = 0;
            // A configured answer stands in for both the acknowledge and the self-test byte.
            if (config_.reset_reply) {
                reply(*config_.reset_reply);
                break;
            }
            reply(kAck);
            if (!config_.no_bat) reply(kSelfTestPassed);
            break;
        case kResend:
            // `last_sent` is recorded when a byte is taken from a queue, not when it is put in, so
            // this repeats what the controller last fetched.
            reply(s_.last_sent);
            break;
        case kSetDefaults:
            defaults();
            reply(kAck);
            break;
        case kDisableScanning:
            defaults();
            s_.scanning = 0;
            reply(kAck);
            break;
        case kEnableScanning:
            s_.keys.clear();
            s_.scanning = 1;
            reply(kAck);
            break;
        case kSetTypematic:
        case kScanCodeSet:
        case kSetIndicators:
            s_.awaiting = byte;
            reply(kAck);
            break;
        case kIdentify:
            reply(kAck);
            reply(kIdFirst);
            reply(kIdSecond);
            break;
        case kEcho:
            reply(config_.echo_reply.value_or(kEcho));
            break;
        default:
            reply(byte >= 0xF7 && byte <= 0xFD ? kAck : kResend);
            break;
    }
}

}  // namespace pcsim
