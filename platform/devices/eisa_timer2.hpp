#pragma once
// The EISA second timer block at 48h-4Bh with its NMI control port 461h.
//
//   48h   counter 0, the fail-safe timer: an 8254 counter clocked at 1.193182 MHz / 4; its terminal
//         count raises NMI once while 461h bit 2 is set
//   4Ah   counter 2, speed control: stored, latched and read, nothing else
//   4Bh   control word, as the 8254's 43h (counter 1 is not wired)
//   461h  bits 0-3 read/write (bit 2 fail-safe NMI enable), bit 7 a fail-safe NMI came; writing bit 2
//         clear clears bit 7
//
// Faults ([faults] failsafe = ...): "no_nmi" (terminal count raises nothing), "double_clock" (the
// counter runs at 1.193182 MHz / 2).

#include <cstdint>

#include "platform/devices/pit_channel.hpp"
#include "platform/devices/sysboard_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

class EisaTimer2 : public Device {
  public:
    EisaTimer2(Machine& m, EisaTimer2State* s);
    const char* name() const override { return "EISA timer block 2"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override { return s_->due_ns; }
    void on_event(uint64_t t) override;
    void power_on() override;

  private:
    PitChannel channel(int i) { return PitChannel(s_->ch[i]); }
    int64_t tick() const;
    uint64_t tick_time(int64_t k) const;
    void schedule();

    Machine& m_;
    EisaTimer2State* s_;
    int64_t divider_ = 4;
    bool nmi_dead_ = false;
};

}  // namespace pcsim
