#pragma once
// The system board's configuration EEPROM: 256 pages of 32 bytes, kept across resets as CMOS is;
// a new machine's reads FFh. The board reaches it through C03h (page) and C20h-C3Fh (bytes).
//
// Faults in [faults]: eeprom_stuck = { page, byte, bit, value }; eeprom_page_bit_ignored = k (page
// select bit k is not decoded); eeprom_write_dead = true (writes change nothing).

#include <cstdint>

#include "platform/devices/stuck_bit.hpp"
#include "platform/devices/sysboard_state.hpp"

namespace pcsim {

class Profile;

class CfgEeprom {
  public:
    CfgEeprom(const Profile& p, SystemBoardState* s);
    void power_on();  // fills a new machine's EEPROM with FFh; keeps a made one's
    uint8_t read(uint8_t page, int byte) const;
    void write(uint8_t page, int byte, uint8_t v);

  private:
    uint8_t decode(uint8_t page) const;

    SystemBoardState* s_;
    StuckBit stuck_;
    int stuck_page_ = 0, stuck_byte_ = 0;
    int ignored_page_bit_ = -1;
    bool write_dead_ = false;
};

}  // namespace pcsim
