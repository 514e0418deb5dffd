#pragma once
// EISA slot identification: ports zC80h-zC83h of slot z (0 the system board, 1-15 the slots) answer
// the four bytes of the board's compressed EISA identifier; zC84h of a filled slot 1-15 is its control
// port: bit 0 enable (read/write, 1 at power-on), bit 1 an I/O channel check seen (a planted
// `channel_check` memory fault sets it), bit 2 written 1 clears bit 1. Only filled slots claim their
// ports, so an empty slot reads FFh.
//
// Profile: `machine.eisa_id` for the system board, and per board
//   [[slot]]
//   number = 1
//   id = "KES1021"          # three letters and four hex digits, compressed as EISA does
//   # id_bytes = 0x2CB32110 # or the four bytes as read at zC80h-zC83h, zC80h first

#include <array>
#include <cstdint>
#include <optional>

#include "platform/devices/eisa_id.hpp"
#include "platform/devices/eisa_slots_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

namespace eisa_slots {
// Slot z's identification ports are z * 1000h + these.
inline constexpr uint16_t kIdFirstPort = 0x0C80, kIdLastPort = 0x0C83, kControlPort = 0x0C84;
inline constexpr uint8_t kEnable = 0x01, kChannelCheck = 0x02, kClearChannelCheck = 0x04;
inline constexpr int kSlots = 16;  // 0 the system board
}  // namespace eisa_slots

class EisaSlotIds : public Device {
  public:
    EisaSlotIds(const Machine& m, EisaSlotsState* s);
    const char* name() const override { return "EISA slot identification"; }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;
    // Claims the identification ports of every filled slot.
    void claim(Machine& m) override;

    const std::optional<EisaId>& slot(int z) const { return ids_[size_t(z)]; }

  private:
    std::array<std::optional<EisaId>, eisa_slots::kSlots> ids_;
    EisaSlotsState* s_;
};

}  // namespace pcsim
