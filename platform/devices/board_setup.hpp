#pragma once
// The maker's system-board set-up mode and identifier.
//
//   94h, 96h    set-up mode is on while 94h holds 7Fh and 96h holds 00h (both read back as written;
//               FFh and 00h at power-on)
//   100h, 101h  in set-up mode: the system-board identifier, low and high byte; else FFh
//   103h        in set-up mode on a type-B board (identifier FBFFh): bit 7 a colour monitor; else FFh
//   107h        in set-up mode: the board's set-up register (bit 7 opens extended CMOS 0800h-1FFFh,
//               01h at power-on); else reads FFh and ignores writes
//
// On an MCA machine ([machine] mca = true) the same ports select the POS slots: 96h = 08h + slot
// (0-7) puts that slot's adapter in set-up, and 100h-101h then read its adapter ID (FFFFh for an
// empty slot; the [[slot]] sections' IDs); 96h = 00h ends it.
//
// Fault `faults.board_id_zero_reads = N`: the first N readings of the identifier (ports 100h and
// 101h both read) after power-on answer 0.

#include <array>
#include <cstdint>

#include "platform/devices/board_setup_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

namespace board_setup {
inline constexpr uint16_t kSystemSetupPort = 0x94, kAdapterSetupPort = 0x96;
inline constexpr uint16_t kIdLowPort = 0x100, kIdHighPort = 0x101;
inline constexpr uint16_t kMonitorPort = 0x103;
inline constexpr uint16_t kSetupRegisterPort = 0x107;
inline constexpr uint16_t kTypeBBoard = 0xFBFF;
inline constexpr uint8_t kMonitorColour = 0x80;
// Set-up mode: 94h kSystemSetupOn with 96h kAdapterSetupOff; left with 94h kSystemSetupOff.
inline constexpr uint8_t kSystemSetupOn = 0x7F, kSystemSetupOff = 0xFF, kAdapterSetupOff = 0x00;
// The set-up register.
inline constexpr uint8_t kXcmosHighOpen = 0x80, kSetupRegisterPowerOn = 0x01;
// 96h: bit 3 puts the POS slot of bits 0-2 in set-up.
inline constexpr uint8_t kPosSetup = 0x08, kPosSlotMask = 0x07;
}  // namespace board_setup

class BoardSetup : public Device {
  public:
    BoardSetup(Machine& m, BoardSetupState* s);
    const char* name() const override { return "system-board set-up"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    bool setup_mode() const {
        return s_->port94 == board_setup::kSystemSetupOn && s_->port96 == board_setup::kAdapterSetupOff;
    }
    bool xcmos_high_open() const { return s_->port107 & board_setup::kXcmosHighOpen; }

  private:
    Machine& m_;
    BoardSetupState* s_;
    uint16_t board_id_;
    bool colour_monitor_;
    bool mca_;
    std::array<uint16_t, 8> pos_ids_;
};

}  // namespace pcsim
