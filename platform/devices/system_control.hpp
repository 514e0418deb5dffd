#pragma once
// System control ports B (61h) and A (92h).
//
//   61h write  bit 0 counter 2 gate, bit 1 speaker data, bit 2 parity check off (1 also clears bit 7),
//              bit 3 channel check off (1 also clears bit 6)
//   61h read   bits 0-3 as written, bit 4 refresh toggle (counter 1), bit 5 counter 2 OUT,
//              bit 6 channel check seen, bit 7 parity error seen
//   92h        bit 0 fast reset (a 0 to 1 change resets the machine), bit 1 fast A20; other bits are
//              kept as written

#include <cstdint>

#include "platform/devices/stuck_bit.hpp"
#include "platform/devices/system_control_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class Pit;

namespace sysctl {
inline constexpr uint16_t kPortB = 0x61, kPortA = 0x92;
// Port B.
inline constexpr uint8_t kGate2 = 0x01, kSpeakerData = 0x02, kParityOff = 0x04, kChannelCheckOff = 0x08;
inline constexpr uint8_t kRefreshToggle = 0x10, kOut2 = 0x20, kChannelCheckSeen = 0x40, kParitySeen = 0x80;
inline constexpr uint8_t kPortBWritable = 0x0F;  // bits 4-7 follow time and status
// Port A.
inline constexpr uint8_t kFastReset = 0x01, kFastA20 = 0x02;
}  // namespace sysctl

class SystemControl : public Device {
  public:
    SystemControl(Machine& m, SystemControlState* s, Pit& pit);
    const char* name() const override { return "system control"; }
    // Read while programs wait; programming it (a tone, a timer set) is work.
    bool shows_progress(uint16_t /*port*/, bool write) const override { return write; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    // NMI sources: a memory parity error and an I/O channel check, each unless port 61h turns it off.
    void parity_error();
    void channel_check();

  private:
    Machine& m_;
    SystemControlState* s_;
    Pit& pit_;
    StuckBit p61_stuck_;     // [faults] port61_stuck = { bit = 0-3, value }
    uint8_t a20_stuck_ = 0;  // [faults] a20 = "stuck_on" (1) or "stuck_off" (2)
};

}  // namespace pcsim
