#pragma once
// The maker's system-board registers.
//
//   C00h  bits 0-1 the on-board serial port (1 = 3F8h, 2 = 2F8h, else off); bits 2-3 the i860 board's
//         IRQ (stored; the board reads them); bits 4-5 speed (00b full, 10b slowed: processor time
//         x4); bit 6 opens the map window and EEPROM writes; bit 7 read-only ([system_board] c00_bit7)
//   C01h  bits 0-1 the on-board parallel port (1 = 3BCh, 2 = 378h, 3 = 278h, 0 = off); bit 4 external
//         cache off; bit 5 the on-board parallel port's bidirectional mode; bit 7 routes the RTC to the
//         i860 board; the other bits are stored
//   C03h  the configuration EEPROM's page
//   C20h-C3Fh  the page's 32 bytes: read always, written only while C00h bit 6 is set
//
// Profile: [system_board] c00, c01 (power-on values), c00_bit7. The on-board ports are the [[parallel]]
// and [[serial]] tables with onboard = true; their base must be where c01 and c00 put them, and they
// answer where C01h and C00h put them now.
//
// Faults in [faults]: board_fixed = "lpt" or "com" (that on-board port stays where power-on put it);
// board_speed_dead = true; board_c03_stuck = { bit, value }; and those of the map and the EEPROM.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices/cfg_eeprom.hpp"
#include "platform/devices/map_sram.hpp"
#include "platform/devices/stuck_bit.hpp"
#include "platform/devices/sysboard_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

inline constexpr uint16_t kBoardC00 = 0xC00, kBoardC01 = 0xC01, kBoardC03 = 0xC03;
inline constexpr uint16_t kEepromWindow = 0xC20;
inline constexpr uint8_t kC00SerialMask = 0x03, kC00SpeedMask = 0x30, kC00SpeedSlow = 0x20;
inline constexpr uint8_t kC00MapOpen = 0x40, kC00Bit7 = 0x80;
inline constexpr uint8_t kC01ParallelMask = 0x03, kC01CacheOff = 0x10, kC01Bidirectional = 0x20;

class SystemBoard : public Device {
  public:
    SystemBoard(Machine& m, SystemBoardState* s);
    const char* name() const override { return "system board"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    // Where the on-board ports answer now (0: off, or the board has no such port).
    uint16_t onboard_parallel_base() const;
    uint16_t onboard_serial_base() const;
    bool onboard_parallel_bidirectional() const { return (s_->c01 & kC01Bidirectional) != 0; }

    MapSram& map() { return *map_; }
    const CfgEeprom& eeprom() const { return eeprom_; }
    // A timed read's cost with the processor's cache (CR0.CD clear) and the board's (C01h bit 4 clear).
    uint32_t timed_read_ns(uint32_t phys);

    static uint16_t parallel_base_of(uint8_t c01);
    static uint16_t serial_base_of(uint8_t c00);

  private:
    void apply_speed();
    uint8_t page() const { return uint8_t(c03_stuck_.apply(s_->c03)); }

    Machine& m_;
    SystemBoardState* s_;
    std::unique_ptr<MapSram> map_;
    CfgEeprom eeprom_;
    uint8_t power_c00_ = 0, power_c01_ = 0;
    bool bit7_ = false;
    bool onboard_lpt_ = false, onboard_com_ = false;
    bool fixed_lpt_ = false, fixed_com_ = false, speed_dead_ = false;
    StuckBit c03_stuck_;
};

// The board as `pcsim board` shows it: C00h-C06h one a line ("C00h 01", FF where nothing answers),
// "map n xx" for each map entry that differs from power-on, then the EEPROM a page a line
// ("page nn: xx xx ..."). Empty when the machine has no system board.
std::string system_board_report(Machine& m);

}  // namespace pcsim
