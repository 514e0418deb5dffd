#pragma once
// The real-time clock and its 128 bytes of CMOS, at index port 70h and data port 71h.
//
//   70h write  bits 6-0 register index, bit 7 NMI mask (1 = NMI off); reads back as written
//   71h        the indexed register:
//     00h-09h  seconds, alarm seconds, minutes, alarm minutes, hours, alarm hours, day of week,
//              day, month, year; moved on once a second from machine time
//     0Ah      bit 7 update in progress (the 244 us before each update; read-only), bits 6-4 divider
//              (010 runs the clock, others hold it; leaving a hold, the first update comes 500 ms
//              later), bits 3-0 periodic rate (0 off, 1-2 256/128 Hz, n = 32768 >> (n - 1) Hz)
//     0Bh      bit 7 SET (no updates; clears UIE), 6 PIE, 5 AIE, 4 UIE, 3 SQWE, 2 binary, 1 24-hour,
//              0 daylight saving (not acted on)
//     0Ch      flags, read-only, cleared by reading: 7 IRQF, 6 PF, 5 AF, 4 UF
//     0Dh      80h (battery good)
//     0Eh-7Fh  battery-backed RAM, kept in the shared state across programs and resets
//
// IRQ 8 is asserted while IRQF is set; the periodic, alarm and update interrupts are scheduled
// events while their enable bits are set. A listener (the i860 board) hears of every periodic
// interrupt.

#include <cstdint>
#include <functional>

#include "platform/devices/rtc_state.hpp"
#include "platform/devices/stuck_bit.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"

namespace pcsim {

class Machine;

namespace rtc {
inline constexpr uint16_t kIndexPort = 0x70, kDataPort = 0x71;
inline constexpr int kIrq = 8;
// Port 70h.
inline constexpr uint8_t kIndexMask = 0x7F, kNmiOff = 0x80;

// The clock's registers.
inline constexpr uint8_t kSeconds = 0x00, kAlarmSeconds = 0x01, kMinutes = 0x02, kAlarmMinutes = 0x03;
inline constexpr uint8_t kHours = 0x04, kAlarmHours = 0x05, kDayOfWeek = 0x06, kDay = 0x07;
inline constexpr uint8_t kMonth = 0x08, kYear = 0x09;
inline constexpr uint8_t kRegA = 0x0A, kRegB = 0x0B, kRegC = 0x0C, kRegD = 0x0D;
inline constexpr int kClockRegisters = 0x0E;  // the battery-backed RAM follows
inline constexpr uint8_t kHourPm = 0x80;      // in the hours of the 12-hour clock
inline constexpr uint8_t kAlarmAny = 0xC0;    // an alarm byte from C0h up matches every value

// Register A: update in progress, the divider (bits 6-4) and the periodic rate (bits 3-0).
inline constexpr uint8_t kUip = 0x80;
inline constexpr uint8_t kDividerMask = 0x70, kDividerRun = 0x20, kRateMask = 0x0F;
inline constexpr uint8_t kRate1024Hz = 0x06;
// Register B.
inline constexpr uint8_t kSet = 0x80, kPie = 0x40, kAie = 0x20, kUie = 0x10, kSqwe = 0x08;
inline constexpr uint8_t kBinary = 0x04, k24Hour = 0x02, kDaylightSaving = 0x01;
// Register C: the flags.
inline constexpr uint8_t kIrqf = 0x80, kPf = 0x40, kAf = 0x20, kUf = 0x10;
// Register D.
inline constexpr uint8_t kValidRam = 0x80;
}  // namespace rtc

class Rtc : public Device {
  public:
    Rtc(Machine& m, RtcState* s);
    const char* name() const override { return "RTC and CMOS"; }
    bool shows_progress(uint16_t /*port*/, bool /*write*/) const override {
        return false;
    }  // polled while programs wait
    // Its ports, IRQ 8, and the NMI mask of port 70h.
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override;
    void on_event(uint64_t t) override;
    void power_on() override;

    // The battery-backed bytes without side effects (for the platform and tests).
    uint8_t peek(uint8_t reg) const { return s_->cmos[reg & 0x7F]; }
    bool nmi_masked() const { return s_->index & 0x80; }
    // Moves the time and date by `seconds` either way, as a battery-backed clock runs on while the
    // machine is off (a clock held by SET or by its divider stays).
    void shift_calendar(int64_t seconds);
    // Called with the number of periodic interrupts (PF with PIE) as they pass.
    void on_periods(std::function<void(uint64_t)> listener) { period_listener_ = std::move(listener); }

  private:
    bool running() const;
    uint32_t periodic_cycles() const;  // period in 32.768 kHz cycles, 0 when off
    uint64_t next_periodic_ns() const;
    void settle(uint64_t t);
    void update_irq();
    uint8_t read_register(uint8_t reg);
    void write_register(uint8_t reg, uint8_t v);

    // Faults in [faults]: cmos_stuck = { register = 0x0E-0x7F, bit, value } (as the register reads);
    // rtc = "periodic_dead" (PF never set), "irq8_lost" (IRQF set, IRQ 8 never raised),
    // "seconds_fast" (an update every half second), "no_hour_carry" (the minutes wrap, the hour
    // and the date stay).
    StuckBit cmos_stuck_;
    uint8_t cmos_stuck_reg_ = 0;
    enum class Fault : uint8_t {
        none,
        periodic_dead,
        irq8_lost,
        seconds_fast,
        no_hour_carry
    } fault_ = Fault::none;

    Machine& m_;
    RtcState* s_;
    IrqLine irq_;
    std::function<void(uint64_t)> period_listener_;
};

}  // namespace pcsim
