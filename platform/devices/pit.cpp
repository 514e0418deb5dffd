/*
 * Connects three computed counters to the I/O ports, IRQ 0, the refresh bit and the tone trace.
 * Nothing is stepped: machine time is turned into a tick number, and a PitChannel made on the spot
 * works out the answer from the shared PitState. Writes that can move counter 0's next rising edge
 * store its tick and time again, and on_event() pulses the line and looks for the following edge.
 * Changes to counter 2, its gate or the speaker bit end in update_tone().
 */
#include "platform/devices/pit.hpp"

#include "platform/machine/clock.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace pit;

// Whole seconds and the remainder are scaled apart because t * kPitHz would overflow 64 bits after
// about 4.3 hours.
int64_t pit_ticks(uint64_t t) {
    return int64_t(t / kNsPerSec * kPitHz + t % kNsPerSec * kPitHz / kNsPerSec);
}

// Rounds up so that pit_ticks() of the result is k again: tick 1 falls at 838.1 ns, and 839 gives
// 1 where 838 gives 0. k must not be negative.
uint64_t pit_tick_time(int64_t k) {
    uint64_t q = uint64_t(k) / kPitHz, r = uint64_t(k) % kPitHz;
    return q * kNsPerSec + (r * kNsPerSec + kPitHz - 1) / kPitHz;
}

Pit::Pit(Machine& m, PitState* s) : m_(m), s_(s) {
    const ProfileTable& root = m.profile().root();
    counter2_stuck_ = StuckBit::read(root, "faults.pit_counter2_stuck", 7);
    if (root.has("faults.refresh_period_us"))
        refresh_half_ns_ = uint64_t(fault_int(root, "faults.refresh_period_us", 1, 1000)) * kNsPerUs;
    refresh_dead_ = root.get_bool("faults.refresh_dead", false);
    if (root.has("faults.pit_clock_percent")) {
        int64_t p = fault_int(root, "faults.pit_clock_percent", -50, 100);
        if (p == 0) root.fail("faults.pit_clock_percent", "0 plants no fault: leave the key out");
        clock0_percent_ = 100 + p;
    }
}

int64_t Pit::tick(int i) const {
    int64_t k = pit_ticks(m_.now());
    return i == 0 ? k * clock0_percent_ / 100 : k;
}

uint64_t Pit::counter0_tick_time(int64_t k) const {
    // The first common tick at which counter 0's clock has reached k.
    return pit_tick_time((k * 100 + clock0_percent_ - 1) / clock0_percent_);
}

// value() and out() take remainders by the count, so a restored count of 0 must be refused here.
std::string Pit::state_damage() const {
    for (const PitChannelState& c : s_->ch) {
        const uint32_t most = (c.control & 1) ? 10000 : 65536;  // BCD or binary counting
        if (c.mode > 5 || c.count == 0 || c.count > most || c.latch_bytes > 2)
            return "a timer channel's mode or count is out of range";
    }
    return {};
}

void Pit::claim(Machine& m) {
    m.bus().claim(kCounter0Port, kControlPort, this);
    irq0_ = m.claim_irq(kIrq, *this);
}

void Pit::power_on() {
    channel(0).power_on(3, 0, true, tick(0));
    channel(1).power_on(2, 18, true, tick(1));
    channel(2).power_on(3, 0x0533, false, tick(2));
    s_->speaker_data = 0;
    s_->tone_hz = 0;
    schedule_irq0(tick(0));
}

// Finds the first edge strictly after the given tick, so passing the tick of an edge never yields
// that edge again.
void Pit::schedule_irq0(int64_t after) {
    int64_t next = channel(0).next_rising_edge(after);
    s_->irq0_next_tick = next;
    s_->irq0_next_ns = next == kNoTick ? kNever : counter0_tick_time(next);
}

void Pit::on_event(uint64_t) {
    // Going on from the stored edge rather than from the current time keeps edges from being
    // skipped when the call comes late.
    int64_t edge = s_->irq0_next_tick;
    irq0_.pulse();
    schedule_irq0(edge);
}

uint8_t Pit::in8(uint16_t port) {
    if (port == kControlPort) return 0xFF;  // the control register is write-only
    uint8_t v = channel(port & 3).read(tick(port & 3));
    return (port & 3) == 2 ? uint8_t(counter2_stuck_.apply(v)) : v;
}

void Pit::out8(uint16_t port, uint8_t v) {
    int ch = port & 3;
    if (ch == 3) {
        if ((v & kSelectMask) == kReadBack) {
            for (int i = 0; i < 3; ++i) {
                if (!(v & read_back_counter(i))) continue;
                if (!(v & kReadBackNoStatus)) channel(i).latch_status(tick(i));
                if (!(v & kReadBackNoCount)) channel(i).latch_count(tick(i));
            }
            return;
        }
        ch = v >> 6;
    }
    // Taken only once the counter is known, as counter 0 may run on a clock of its own.
    const int64_t k = tick(ch);
    if ((port & 3) == 3) {
        if ((v & kAccessMask) == kLatchCount) {
            channel(ch).latch_count(k);
            return;
        }
        channel(ch).write_control(v, k);
    } else if (!channel(ch).write(v, k) && ch != 0) {
        return;  // half a count: nothing changes until the other byte comes
    }
    // Half a count for counter 0 gets here too: in mode 0 the first byte stops the counting, so
    // the edge already scheduled must be dropped.
    if (ch == 0) {
        schedule_irq0(k);
        m_.reschedule();
    }
    if (ch == 2) update_tone();
}

void Pit::set_gate2(bool high) {
    channel(2).set_gate(high, tick(2));
    update_tone();
}

void Pit::set_speaker_data(bool on) {
    s_->speaker_data = on;
    update_tone();
}

bool Pit::out2() {
    return channel(2).out(tick(2));
}

bool Pit::refresh_toggle() {
    if (refresh_dead_) return false;
    // The parity of the number of periods passed: with 15 us, time 40 us lies in period 2 and
    // reads 0.
    if (refresh_half_ns_) return (m_.now() / refresh_half_ns_) & 1;
    return channel(1).rising_edges(tick(1)) & 1;
}

void Pit::update_tone() {
    uint32_t hz = 0;
    if (s_->speaker_data && s_->ch[2].gate) {
        uint32_t d = channel(2).periodic_divisor(tick(2));
        // Rounded to the nearest hertz: a divisor of 1193 gives 1000. Divisors below 2 make no
        // wave and count as silence.
        if (d >= 2) hz = uint32_t((kPitHz + d / 2) / d);
    }
    if (hz == s_->tone_hz) return;
    s_->tone_hz = hz;
    m_.trace().record(m_.now(), TraceKind::tone, 0, hz);
}

}  // namespace pcsim
