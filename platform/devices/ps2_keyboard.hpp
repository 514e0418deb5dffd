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
// Keys wait while scanning is off. The typematic repeat of a held key is not modelled here yet: the
// rate byte is kept for it.

#include <cstdint>
#include <span>

#include "platform/devices/kbc_state.hpp"

namespace pcsim {

namespace ps2kbd {
// Commands (bytes to the keyboard through port 60h).
inline constexpr uint8_t kSetIndicators = 0xED, kEcho = 0xEE, kScanCodeSet = 0xF0, kIdentify = 0xF2;
inline constexpr uint8_t kSetTypematic = 0xF3, kEnableScanning = 0xF4, kDisableScanning = 0xF5;
inline constexpr uint8_t kSetDefaults = 0xF6, kResend = 0xFE, kReset = 0xFF;
// Answers.
inline constexpr uint8_t kAck = 0xFA, kSelfTestPassed = 0xAA, kIdFirst = 0xAB, kIdSecond = 0x83;
// The indicator byte.
inline constexpr uint8_t kScrollLockLed = 0x01, kNumLockLed = 0x02, kCapsLockLed = 0x04;
}  // namespace ps2kbd

class Ps2Keyboard {
  public:
    explicit Ps2Keyboard(Ps2KeyboardState& s) : s_(s) {}

    void power_on();
    void receive(uint8_t byte);
    // Bytes typed; a full queue drops the rest, as the keyboard's own buffer overflows.
    void type(std::span<const uint8_t> scan_bytes);

    bool reply_waiting() const { return !s_.replies.empty(); }
    bool key_waiting() const { return s_.scanning && !s_.keys.empty(); }
    bool idle() const { return s_.replies.empty() && s_.keys.empty(); }
    uint8_t take_reply() { return sent(s_.replies.pop()); }
    uint8_t take_key() { return sent(s_.keys.pop()); }

  private:
    void reply(uint8_t b) { s_.replies.push(b); }
    uint8_t sent(uint8_t b) {
        s_.last_sent = b;
        return b;
    }
    void defaults();
    void parameter(uint8_t command, uint8_t byte);

    Ps2KeyboardState& s_;
};

}  // namespace pcsim
