#pragma once
// The PS/2 mouse on the 8042's auxiliary port: the commands a program sends through D4h and the
// bytes the mouse sends back.
//
//   FFh reset → FAh AAh 00h (stream mode, reporting off, 100 samples/s, scaling 1:1, 4 counts/mm)
//   E6h / E7h scaling 1:1 / 2:1 → FAh       F2h identify → FAh 00h
//   E8h resolution → FAh, byte → FAh        F3h sample rate → FAh, rate → FAh
//   E9h status → FAh, then byte 1 (bit 4 scaling 2:1, 5 reporting on, 6 remote mode, bits 0-2
//       the buttons), byte 2 the resolution, byte 3 the sample rate
//   EBh read data → FAh and a packet: status (bits 0-2 left, right, middle; bit 3 set; bits 4-5
//       X and Y sign; bits 6-7 X and Y overflow), X, Y: 9-bit two's complement counts, Y up
//       positive, clamped beyond ±255 with the overflow bit; the counters are cleared
//   F4h, F5h, F6h → FAh (reporting on, off, defaults)         anything else → FEh
// A byte from the host drops the answers the mouse has not sent yet. No stream packets are sent. With aux =
// "none" nothing answers; with "loopback" (a plug) every byte sent comes back once.

#include <cstdint>
#include <utility>

#include "platform/devices/kbc_profile.hpp"
#include "platform/devices/kbc_state.hpp"

namespace pcsim {

namespace ps2mouse {
inline constexpr uint8_t kScaling11 = 0xE6, kScaling21 = 0xE7, kSetResolution = 0xE8, kStatusRequest = 0xE9;
inline constexpr uint8_t kReadData = 0xEB, kIdentify = 0xF2, kSetSampleRate = 0xF3, kEnableReporting = 0xF4;
inline constexpr uint8_t kDisableReporting = 0xF5, kSetDefaults = 0xF6, kReset = 0xFF;
inline constexpr uint8_t kAck = 0xFA, kResend = 0xFE, kSelfTestPassed = 0xAA, kMouseId = 0x00;
// Packet status byte.
inline constexpr uint8_t kLeft = 0x01, kRight = 0x02, kMiddle = 0x04, kAlwaysOne = 0x08;
inline constexpr uint8_t kXSign = 0x10, kYSign = 0x20, kXOverflow = 0x40, kYOverflow = 0x80;
// Status byte 1 of E9h.
inline constexpr uint8_t kStatusScaling21 = 0x10, kStatusReporting = 0x20, kStatusRemote = 0x40;
}  // namespace ps2mouse

class Ps2Mouse {
  public:
    Ps2Mouse(Ps2MouseState& s, MouseConfig config) : s_(s), config_(std::move(config)) {}

    void power_on();
    void receive(uint8_t byte);
    bool reply_waiting() const { return !s_.replies.empty(); }
    uint8_t take_reply() { return s_.replies.pop(); }

    // Input: movement in counts (Y up positive) and the buttons held (ps2mouse::kLeft ...).
    void move_by(int dx, int dy);
    void set_buttons(uint8_t buttons);
    uint8_t buttons() const { return s_.buttons; }
    AuxDevice device() const { return config_.device; }

  private:
    void reply(uint8_t b) { s_.replies.push(b); }
    void defaults();
    void packet();

    Ps2MouseState& s_;
    MouseConfig config_;
};

}  // namespace pcsim
