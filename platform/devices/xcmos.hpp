#pragma once
// The 8 KB extended CMOS of the maker's system boards without EISA.
//
//   74h  address, low byte  (reads back)
//   75h  address, high byte (reads back)
//   76h  data at the address: 0000h-07FFh always, 0800h-1FFFh only while port 107h bit 7 is set,
//        else (and above 1FFFh) reads FFh and ignores writes; 7F00h, outside the 8 KB and not
//        gated, reads bit 0 set for a colour monitor (the type-A board's monitor sense)
//
// The mailbox of `machine.xcmos_mailbox = true`, in the 7Fxxh window: 7F02h status and commands
// (bit 1 ready once 03h then 1Ah came, bit 0 an answer waits), 7F03h data (a byte written there is
// answered with FAh; reading the answer clears bit 0). On a machine without the 8 KB store (EISA
// machines) the key makes this device decode the 7Fxxh window alone: everything else reads FFh.
//
// Power-on contents are zero except the profile's `post.xcmos` overrides; they are kept in the shared
// state across programs and resets.

#include <cstdint>

#include "platform/devices/xcmos_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class BoardSetup;

namespace xcmos {
inline constexpr uint16_t kAddressLowPort = 0x74, kAddressHighPort = 0x75, kDataPort = 0x76;
inline constexpr uint16_t kParkedAddress = 0x0186;  // where programs leave the address
inline constexpr uint16_t kOpenBytes = 0x0800;      // 0000h-07FFh answer without set-up
inline constexpr uint16_t kMonitorSense = 0x7F00;   // read-only: bit 0 a colour monitor
inline constexpr uint8_t kMonitorColour = 0x01;
inline constexpr uint16_t kMailboxStatus = 0x7F02, kMailboxData = 0x7F03;
inline constexpr uint8_t kMailboxAnswerWaits = 0x01, kMailboxReady = 0x02;
inline constexpr uint8_t kMailboxOpen1 = 0x03, kMailboxOpen2 = 0x1A, kMailboxAnswer = 0xFA;
}  // namespace xcmos

class Xcmos : public Device {
  public:
    // `store`: the 8 KB are there (the maker's boards without EISA); `mailbox`: the 7F02h mailbox.
    Xcmos(Machine& m, XcmosState* s, const BoardSetup* setup, bool store = true, bool mailbox = false)
        : m_(m), s_(s), setup_(setup), store_(store), mailbox_(mailbox) {}
    const char* name() const override { return "extended CMOS"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    uint16_t address() const { return s_->address; }
    uint8_t peek(uint16_t addr) const { return s_->data[addr % kXcmosSize]; }

  private:
    bool reachable(uint16_t addr) const;
    uint8_t read_mailbox(uint16_t addr);
    void write_mailbox(uint16_t addr, uint8_t v);

    Machine& m_;
    XcmosState* s_;
    const BoardSetup* setup_;
    bool store_, mailbox_;
};

}  // namespace pcsim
