#pragma once
// The maker's console interface board (the front panel: LCD, three password LEDs and a battery-low
// LED, four buttons, the speaker volume, a UPS input), behind the UART at 0CF8h. It understands
// frames at divisor 8, 8 data bits, even parity, 1 stop bit only; others go unanswered.
//
// A command byte (below 80h) is followed by its data bytes (sent with bit 7 set, stripped but for
// command 21h); one character time after the frame's last byte the board answers one byte (two for
// 31h: the character's high nibble, then its low one); unused replies are 00h. It never speaks
// unasked.
//   01h clear (80 blanks, address and shift 0)   0Ch display on        18h / 1Ch shift left / right
//   20h d, 21h d  write at the address, which advances (display modulo 80, generator modulo 64)
//   22h a  generator address (modulo 64)          23h a  display address (modulo 80)
//   31h   read at the display address, which advances
//   40h -> 55h    42h -> revision    43h -> buttons (bit 0 RESET, 1 VOLUME, 2 F1, 3 F2)
//   44h / 45h  enter / leave test mode (leaving brings back the board's own LEDs and display)
//   46h -> bit 1 a UPS is present    47h-4Ch  keyboard, system, network password LED off / on
//   55h keep-alive    60h 0 -> UPS reading    61h v  volume = bits 1-3 of v
// Firmware 14h and later lights the battery-low LED while the three password LEDs are off.
//
// Profile: [console_board] present, revision, ups, ups_reading. Faults in [faults]: cib =
// "identify_wrong" (40h answers 54h), "no_uart" (the link's ports read FFh), and, after a command
// other than 40h, "silent" (no reply), "chatter" (five stray bytes behind each reply),
// "transmitter_stuck" (the link's TEMT stays clear); cib_ram_stuck = { address, bit, value }.

#include <cstdint>
#include <string>

#include "platform/devices/console_board_state.hpp"
#include "platform/devices/serial_peripherals.hpp"

namespace pcsim {

class ProfileTable;

namespace cib {
inline constexpr uint16_t kLinkBase = 0x0CF8;
inline constexpr uint16_t kLinkDivisor = 8;
inline constexpr uint8_t kLinkFormat = 0x1B;  // 8 data bits, even parity, 1 stop bit
inline constexpr uint8_t kIdentifyReply = 0x55;
inline constexpr uint8_t kButtonReset = 0x01, kButtonVolume = 0x02, kButtonF1 = 0x04, kButtonF2 = 0x08;
inline constexpr uint8_t kLedKeyboard = 0x01, kLedSystem = 0x02, kLedNetwork = 0x04, kLedBatteryLow = 0x08;
inline constexpr int kVisible = 24;
}  // namespace cib

enum class CibFault : uint8_t { none, identify_wrong, no_uart, silent, chatter, transmitter_stuck };

struct ConsoleBoardConfig {
    bool present = false;
    uint8_t revision = 0x14;
    bool ups = true;
    uint8_t ups_reading = 100;
    CibFault fault = CibFault::none;
    int ram_stuck_address = -1;
    uint8_t ram_stuck_mask = 0, ram_stuck_value = 0;
};

// Reads [console_board] and the board's faults; `has_section` tells whether the machine has the
// link at all.
ConsoleBoardConfig console_board_config(const ProfileTable& root, bool* has_section);

class ConsoleBoard : public SerialPeripheral {
  public:
    ConsoleBoard(ConsoleBoardState* s, Uart& link, ConsoleBoardConfig cfg) : s_(s), link_(link), cfg_(cfg) {}
    void power_on();

    uint8_t modem_inputs(uint8_t) const override { return 0; }
    void transmitted(const SerialFrame& f, uint64_t at_ns) override;
    uint64_t next_event() const override;
    void on_event(uint64_t now) override;

    // What the front panel shows: the visible characters, LEDs, volume, test mode, UPS reading.
    std::string visible_text() const;

  private:
    void execute(uint8_t cmd, uint8_t data, uint64_t at_ns);
    void reply(uint8_t v);
    uint8_t read_display(uint8_t address) const;
    void own_indication();

    ConsoleBoardState* s_;
    Uart& link_;
    ConsoleBoardConfig cfg_;
};

}  // namespace pcsim
