#pragma once
// One counter of the 8254, computed from ticks of its 1.193182 MHz clock rather than stepped.
//
// Modes: 0 interrupt on terminal count, 1 retriggerable one-shot, 2 rate generator, 3 square wave,
// 4 software-triggered strobe, 5 hardware-triggered strobe (6 and 7 are 2 and 3). A count written is
// loaded on the next clock; in modes 2 and 3 a count written while counting takes over at the end of
// the current period (mode 2) or half-period (mode 3). Modes 0 and 4 hold the count while GATE is low,
// modes 2 and 3 also force OUT high and reload on the gate's rising edge, modes 1 and 5 start on it.

#include <cstdint>
#include <limits>

#include "platform/devices/pit_state.hpp"

namespace pcsim {

inline constexpr int64_t kNoTick = std::numeric_limits<int64_t>::max();

class PitChannel {
  public:
    explicit PitChannel(PitChannelState& s) : s_(s) {}

    // A fresh counter in `mode` with `count` (0 for the largest) loaded at tick k.
    void power_on(uint8_t mode, uint16_t count, bool gate, int64_t k);

    // Control word with RW = 01, 10 or 11 (bits 5-0 of it): new mode, OUT to its initial level.
    void write_control(uint8_t cw, int64_t k);
    void latch_count(int64_t k);
    void latch_status(int64_t k);
    // A byte to the counter's port; true when it completed a count.
    bool write(uint8_t v, int64_t k);
    uint8_t read(int64_t k);
    void set_gate(bool high, int64_t k);

    bool out(int64_t k);
    // Rising edges of OUT from power-on up to and including tick k.
    uint64_t rising_edges(int64_t k);
    // First tick after k at which OUT rises, or kNoTick.
    int64_t next_rising_edge(int64_t k);
    // The divisor while the counter runs a periodic wave (modes 2 and 3; a count waiting for the end
    // of the cycle counts already), else 0.
    uint32_t periodic_divisor(int64_t k);

  private:
    uint8_t rw() const { return (s_.control >> 4) & 3; }
    bool bcd() const { return s_.control & 1; }
    uint32_t modulus() const { return bcd() ? 10000u : 65536u; }
    bool counting() const;
    void settle(int64_t k);  // lets a pending count take over once its tick has come
    int64_t elapsed(int64_t k) const;
    uint32_t value(int64_t k);   // the counting element, 0 standing for the modulus
    void fold_edges(int64_t k);  // closes the current segment at tick k
    void load(uint32_t count, int64_t k);
    uint64_t segment_edges(int64_t e) const;

    PitChannelState& s_;
};

}  // namespace pcsim
