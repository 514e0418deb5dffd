/*
 * Models the second timer block by handing the counting to the channels and working out when
 * counter 0 next raises its output. Port accesses pass the current tick to the channel, so no
 * event per tick is needed. A count or control word for counter 0 goes through schedule, which
 * stores the due time that next_event reports, and on_event then raises the NMI. The fired flag
 * keeps one count from doing this twice.
 */
#include "platform/devices/eisa_timer2.hpp"

#include "platform/devices/pit.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr uint8_t kFailsafeNmiEnable = 0x04;
constexpr uint8_t kFailsafeNmiSeen = 0x80;
}  // namespace

EisaTimer2::EisaTimer2(Machine& m, EisaTimer2State* s) : m_(m), s_(s) {
    const ProfileTable& root = m.profile().root();
    std::string fault = root.get_string("faults.failsafe", "");
    if (fault == "double_clock") {
        divider_ = 2;
    } else if (fault == "no_nmi") {
        nmi_dead_ = true;
    } else if (!fault.empty()) {
        root.fail("faults.failsafe", "expected \"no_nmi\" or \"double_clock\", not \"" + fault + "\"");
    }
}

void EisaTimer2::claim(Machine& m) {
    m.bus().claim(0x48, 0x4B, this);
    m.bus().claim(0x461, 0x461, this);
}

int64_t EisaTimer2::tick() const {
    return pit_ticks(m_.now()) / divider_;
}

uint64_t EisaTimer2::tick_time(int64_t k) const {
    return pit_tick_time(k * divider_);
}

void EisaTimer2::power_on() {
    int64_t k = tick();
    for (int i = 0; i < 3; ++i) channel(i).power_on(0, 0, true, k);
    s_->port461 = 0;
    s_->nmi_seen = 0;
    s_->fired = 1;  // nothing counts until a count is written
    s_->due_ns = kNever;
}

void EisaTimer2::schedule() {
    s_->due_ns = kNever;
    if (!s_->fired) {
        int64_t edge = channel(0).next_rising_edge(tick());
        if (edge != kNoTick) s_->due_ns = tick_time(edge);
    }
    m_.reschedule();
}

void EisaTimer2::on_event(uint64_t) {
    s_->fired = 1;
    s_->due_ns = kNever;
    // The count is spent even with the NMI disabled, so enabling it later raises nothing until a
    // count is written again.
    if ((s_->port461 & kFailsafeNmiEnable) && !nmi_dead_) {
        s_->nmi_seen = 1;
        m_.raise_nmi();
    }
}

uint8_t EisaTimer2::in8(uint16_t port) {
    if (port == 0x461) return uint8_t(s_->port461 | (s_->nmi_seen ? kFailsafeNmiSeen : 0));
    if (port == 0x4B || port == 0x49) return 0xFF;
    return channel(port & 3).read(tick());
}

void EisaTimer2::out8(uint16_t port, uint8_t v) {
    int64_t k = tick();
    if (port == 0x461) {
        s_->port461 = v & 0x0F;
        if (!(v & kFailsafeNmiEnable)) s_->nmi_seen = 0;
        return;
    }
    int ch = port & 3;
    if (ch == 1) return;
    if (ch == 3) {
        int sel = v >> 6;
        if (sel == 3) {  // read-back
            // Counter 0 is chosen by bit 1 and counter 2 by bit 3; the two latch bits act when
            // clear, so C2h latches both status and count of counter 0.
            for (int i : {0, 2}) {
                if (!(v & (2 << i))) continue;
                if (!(v & 0x10)) channel(i).latch_status(k);
                if (!(v & 0x20)) channel(i).latch_count(k);
            }
            return;
        }
        if (sel == 1) return;
        if ((v & 0x30) == 0) {
            channel(sel).latch_count(k);
            return;
        }
        channel(sel).write_control(v, k);
        if (sel == 0) {
            // A new control word disarms the event until a count has been written.
            s_->fired = 1;
            schedule();
        }
        return;
    }
    if (channel(ch).write(v, k) && ch == 0) {
        s_->fired = 0;
        schedule();
    }
}

}  // namespace pcsim
