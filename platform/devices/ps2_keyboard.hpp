#pragma once
// The keyboard behind the 8042's keyboard port: the commands a program sends through port 60h and
// the bytes the keyboard sends back. Keys arrive already in scan code set 1 (as translated by the
// controller), queued by `type`.
//
//   FFh reset → FAh AAh        F6h defaults → FAh         F5h defaults, scanning off → FAh
//   F4h scanning on → FAh      F3h typematic → FAh, rate byte → FAh
//   F2h identify → FAh ABh 83h F0h scan code set → FAh, set byte → FAh (0 asks: FAh and the set)
//   EEh echo → EEh             EDh indicators → FAh, LED byte → FAh
//   FEh resend → the last byte sent       F7h-FDh → FAh       anything else → FEh
//
// FFh and F4h also empty the queue of keys not yet sent. Keys wait while scanning is off.
//
// Typematic: a key held down (key_down, key_hold) sends its make again after the delay of the rate
// byte's bits 5-6 (250-1000 ms), then every (8 + bits 0-2) x 2^(bits 3-4) x 4.17 ms; F3h while it
// is held goes on at the new rate, the reset stops it (the default rate 2Bh again). A repeat that
// finds earlier keys still queued is dropped, as the keyboard's buffer overruns. A timed hold sends
// the break itself when its time is over.
//
// With [keyboard] device = "absent" nothing answers; "loopback" (a plug) answers the reset with FCh
// and sends every other byte back. The faults of KeyboardConfig replace single answers.

#include <cstdint>
#include <span>

#include "platform/devices/kbc_profile.hpp"
#include "platform/devices/kbc_state.hpp"

namespace pcsim {

namespace ps2kbd {
// Commands (bytes to the keyboard through port 60h).
inline constexpr uint8_t kSetIndicators = 0xED, kEcho = 0xEE, kScanCodeSet = 0xF0, kIdentify = 0xF2;
inline constexpr uint8_t kSetTypematic = 0xF3, kEnableScanning = 0xF4, kDisableScanning = 0xF5;
inline constexpr uint8_t kSetDefaults = 0xF6, kResend = 0xFE, kReset = 0xFF;
// Answers.
inline constexpr uint8_t kAck = 0xFA, kSelfTestPassed = 0xAA, kIdFirst = 0xAB, kIdSecond = 0x83;
inline constexpr uint8_t kLoopbackReset = 0xFC;
// The indicator byte.
inline constexpr uint8_t kScrollLockLed = 0x01, kNumLockLed = 0x02, kCapsLockLed = 0x04;
}  // namespace ps2kbd

class Ps2Keyboard {
  public:
    Ps2Keyboard(Ps2KeyboardState& s, KeyboardConfig config) : s_(s), config_(config) {}

    void power_on();
    // A byte from the program at machine time `now`.
    void receive(uint8_t byte, uint64_t now);
    // Bytes typed; a full queue drops the rest, as the keyboard's own buffer overflows.
    void type(std::span<const uint8_t> scan_bytes);
    // A key pressed and held (its make, repeated), released (its break, the repeat ends), or held
    // for `duration_ns` and then released by the keyboard itself.
    void key_down(std::span<const uint8_t> make, uint64_t now);
    void key_up(std::span<const uint8_t> brk);
    void key_hold(std::span<const uint8_t> make, std::span<const uint8_t> brk, uint64_t duration_ns,
                  uint64_t now);

    // When a repeat or a timed hold's break is due (kNever-free: 0 when none).
    uint64_t next_due() const;
    // Sends what is due at `now`.
    void on_time(uint64_t now);
    // The period of a held key's repeat and the delay before the first, by the rate byte.
    uint64_t repeat_period_ns() const;
    uint64_t repeat_delay_ns() const;

    bool reply_waiting() const { return !s_.replies.empty(); }
    bool key_waiting() const { return s_.scanning && !s_.keys.empty(); }
    // Nothing queued to send and no timed hold under way.
    bool idle() const { return s_.replies.empty() && s_.keys.empty() && s_.hold_end_ns == 0; }
    uint8_t take_reply() { return sent(s_.replies.pop()); }
    uint8_t take_key() { return sent(s_.keys.pop()); }

  private:
    void reply(uint8_t b) { s_.replies.push(b); }
    uint8_t sent(uint8_t b) {
        s_.last_sent = b;
        return b;
    }
    void defaults();
    void parameter(uint8_t command, uint8_t byte, uint64_t now);
    void command(uint8_t byte);

    Ps2KeyboardState& s_;
    KeyboardConfig config_;
};

}  // namespace pcsim
