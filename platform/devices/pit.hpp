#pragma once
// The 8254 programmable interval timer at 40h-43h, clocked at 1.193182 MHz from machine time.
//
//   40h, 41h, 42h  counters 0-2: count bytes as the control word's RW field says (LSB, MSB, LSB
//                  then MSB); reads return the latched status, the latched count or the live count
//   43h            control word (write): bits 7-6 counter (11 = read-back), bits 5-4 RW (00 = counter
//                  latch), bits 3-1 mode, bit 0 BCD. Read-back: bit 5 clear latches the counts, bit 4
//                  clear the status bytes, of the counters in bits 3-1 (2, 1, 0)
//
// Counter 0's OUT drives IRQ 0 (its rising edges are scheduled as events); counter 1's rising edges
// toggle the refresh bit of port 61h; counter 2 is gated by port 61h bit 0 and reaches the speaker
// through bit 1. At power-on the counters are as the POST leaves them: 0 in mode 3 with 65536
// (18.2065 Hz), 1 in mode 2 with 18 (a refresh request every 15.0858 us), 2 in mode 3 with 1331.

#include <cstdint>

#include "platform/devices/pit_channel.hpp"
#include "platform/devices/pit_state.hpp"
#include "platform/devices/stuck_bit.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"

namespace pcsim {

class Machine;

namespace pit {
inline constexpr uint16_t kCounter0Port = 0x40, kCounter1Port = 0x41, kCounter2Port = 0x42;
inline constexpr uint16_t kControlPort = 0x43;
inline constexpr int kIrq = 0;  // counter 0's OUT

// The control word (port 43h): the counter in bits 7-6, the access in bits 5-4, the mode in
// bits 3-1, BCD in bit 0.
inline constexpr uint8_t kSelect0 = 0x00, kSelect1 = 0x40, kSelect2 = 0x80, kReadBack = 0xC0;
inline constexpr uint8_t kSelectMask = 0xC0;
inline constexpr uint8_t kLatchCount = 0x00, kAccessLsb = 0x10, kAccessMsb = 0x20, kAccessLsbMsb = 0x30;
inline constexpr uint8_t kAccessMask = 0x30;
inline constexpr uint8_t kMode0 = 0x00, kMode1 = 0x02, kMode2 = 0x04, kMode3 = 0x06, kMode4 = 0x08,
                         kMode5 = 0x0A;
inline constexpr uint8_t kBcd = 0x01;
constexpr uint8_t counter_select(int counter) {
    return uint8_t(counter << 6);
}
constexpr uint8_t mode(int n) {
    return uint8_t(n << 1);
}
// Read-back (kReadBack): bit 5 clear latches the counts, bit 4 clear the status, of the counters
// whose bits are set.
inline constexpr uint8_t kReadBackNoCount = 0x20, kReadBackNoStatus = 0x10;
constexpr uint8_t read_back_counter(int counter) {
    return uint8_t(2 << counter);
}
// The status byte: OUT, null count, then bits 5-0 of the control word.
inline constexpr uint8_t kStatusOut = 0x80, kStatusNullCount = 0x40, kStatusControlMask = 0x3F;
}  // namespace pit

inline constexpr uint64_t kPitHz = 1193182;

// Ticks of the timer clock that have begun by machine time t, and the machine time of tick k.
int64_t pit_ticks(uint64_t t_ns);
uint64_t pit_tick_time(int64_t k);

class Pit : public Device {
  public:
    // Faults in [faults]: pit_counter2_stuck = { bit, value } (a bit of what port 42h reads);
    // refresh_period_us = n (the refresh toggle changes every n us); refresh_dead = true (it never does);
    // pit_clock_percent = p (-50 to 100, not 0: counter 0's clock runs p percent fast, or slow).
    Pit(Machine& m, PitState* s);
    const char* name() const override { return "8254 PIT"; }
    // Read while programs wait; programming it (a tone, a timer set) is work.
    bool shows_progress(uint16_t /*port*/, bool write) const override { return write; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override { return s_->irq0_next_ns; }
    std::string state_damage() const override;
    void on_event(uint64_t t) override;
    void power_on() override;

    // Port 61h's view: counter 2's gate and the speaker data bit, counter 2's OUT, the refresh toggle.
    void set_gate2(bool high);
    bool gate2() const { return s_->ch[2].gate; }
    void set_speaker_data(bool on);
    bool speaker_data() const { return s_->speaker_data; }
    bool out2();
    bool refresh_toggle();

  private:
    PitChannel channel(int i) { return PitChannel(s_->ch[i]); }
    // Ticks of counter i's clock by now: counter 0's may run off the common clock by a planted fault.
    int64_t tick(int i) const;
    uint64_t counter0_tick_time(int64_t k) const;
    void schedule_irq0(int64_t after);
    void update_tone();

    Machine& m_;
    PitState* s_;
    StuckBit counter2_stuck_;
    uint64_t refresh_half_ns_ = 0;  // a planted toggle period, 0: counter 1's
    bool refresh_dead_ = false;
    int64_t clock0_percent_ = 100;  // counter 0's clock in percent of the common one
    IrqLine irq0_;
};

}  // namespace pcsim
