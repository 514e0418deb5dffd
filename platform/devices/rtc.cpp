/*
 * Keeps the clock lazily: no work is done each second, but `settle` brings the calendar, the flags
 * and the IRQ line up to a given time, and register accesses call it first. Updates follow their
 * own deadline, while periodic interrupts are counted in 32768 Hz cycles from the moment the
 * divider started. Events are scheduled just for enabled interrupts, so `next_event` depends on
 * registers A and B, and changes to them end in a reschedule. Time, flags and RAM live in the
 * shared state.
 */
#include "platform/devices/rtc.hpp"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "platform/devices/cmos_image.hpp"
#include "platform/devices/rtc_calendar.hpp"
#include "platform/machine/clock.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace rtc;
constexpr uint64_t kUipLeadNs = 244 * kNsPerUs;
constexpr uint64_t kTimeBaseHz = 32768;

// Whole cycles passed, rounded down. Seconds and remainder are scaled apart because ns x 32768
// would overflow 64 bits after about 6.5 days.
uint64_t cycles_in(uint64_t ns) {
    return ns / kNsPerSec * kTimeBaseHz + ns % kNsPerSec * kTimeBaseHz / kNsPerSec;
}

// Rounds up, so that `cycles_in` of the result has reached cycle c. Cycle 1 falls at 30517.6 ns:
// 30518 converts back to 1, but 30517 would give 0, and an event set there would find its period
// unfinished.
uint64_t cycle_time(uint64_t c) {
    return c / kTimeBaseHz * kNsPerSec + (c % kTimeBaseHz * kNsPerSec + kTimeBaseHz - 1) / kTimeBaseHz;
}

}  // namespace

Rtc::Rtc(Machine& m, RtcState* s) : m_(m), s_(s) {
    const ProfileTable& root = m.profile().root();
    cmos_stuck_ = StuckBit::read(root, "faults.cmos_stuck", 7, {"register"});
    if (cmos_stuck_.planted)
        cmos_stuck_reg_ = uint8_t(fault_int(*root.table("faults.cmos_stuck"), "register", 0x0E, 0x7F));
    const std::string fault = root.get_string("faults.rtc", "");
    static constexpr std::pair<std::string_view, Fault> kFaults[] = {{"periodic_dead", Fault::periodic_dead},
                                                                     {"irq8_lost", Fault::irq8_lost},
                                                                     {"seconds_fast", Fault::seconds_fast},
                                                                     {"no_hour_carry", Fault::no_hour_carry}};
    for (const auto& [word, f] : kFaults) {
        if (fault == word) fault_ = f;
    }
    // A word that matched nothing leaves `fault_` at none, which tells a misspelt setting from an
    // empty one.
    if (!fault.empty() && fault_ == Fault::none)
        root.fail("faults.rtc",
                  "expected \"periodic_dead\", \"irq8_lost\", \"seconds_fast\" or \"no_hour_carry\", not \"" +
                      fault + "\"");
}

void Rtc::claim(Machine& m) {
    m.bus().claim(rtc::kIndexPort, rtc::kDataPort, this);
    irq_ = m.claim_irq(rtc::kIrq, *this);
    RtcState* s = s_;
    // The gate reads the index at each call, so bit 7 of the latest write to port 70h decides.
    m.set_nmi_gate([s] { return !(s->index & kNmiOff); });
}

bool Rtc::running() const {
    return (s_->cmos[kRegA] & kDividerMask) == kDividerRun;
}

uint32_t Rtc::periodic_cycles() const {
    unsigned rate = s_->cmos[kRegA] & kRateMask;
    if (rate == 0) return 0;
    // Rates 1 and 2 do not fit the shift used by the others: rate 1 is 128 cycles (256 Hz), while
    // rate 6 is 32 cycles (1024 Hz).
    return rate <= 2 ? 1u << (rate + 6) : 1u << (rate - 1);
}

uint64_t Rtc::next_periodic_ns() const {
    // Counting from the divider's origin, not from the last interrupt, keeps rounding from adding
    // up.
    return s_->divider_origin_ns + cycle_time((s_->periodic_seen + 1) * periodic_cycles());
}

void Rtc::power_on() {
    uint64_t t = m_.now();
    // The host's local time is taken once, when the shared state is new; later calls keep the
    // running calendar and RAM.
    if (!s_->initialised) {
        std::time_t host = std::time(nullptr);
        std::tm local{};
        localtime_r(&host, &local);
        cmos_power_on_image(m_.profile(), s_->cmos, unsigned(local.tm_year + 1900));
        rtc_set_time(s_->cmos, s_->cmos[kRegB], local);
        s_->initialised = 1;
    }
    // A reset clears the interrupt enables and flags; the time and the RAM stay.
    s_->cmos[kRegB] &= uint8_t(~(kPie | kAie | kUie | kSqwe));
    s_->cmos[kRegC] = 0;
    s_->index = kRegD;
    s_->irq_line = 0;
    s_->divider_origin_ns = t;
    s_->periodic_seen = 0;
    s_->next_update_ns = running() ? t + kNsPerSec / 2 : kNever;
    irq_.set(false);
}

void Rtc::shift_calendar(int64_t seconds) {
    uint8_t* r = s_->cmos;
    if (!running() || (r[kRegB] & kSet)) return;
    // Updates already due are applied first, so they are not mixed with the shift.
    settle(m_.now());
    rtc_shift(r, r[kRegB], cmos_has_century(m_.profile()) ? &r[kCmosCentury] : nullptr, seconds);
}

void Rtc::settle(uint64_t t) {
    if (!running()) return;
    uint8_t* r = s_->cmos;
    if (t >= s_->next_update_ns) {
        const uint64_t every = fault_ == Fault::seconds_fast ? kNsPerSec / 2 : kNsPerSec;
        // Counts the update due now and those missed since: 2.5 s past the deadline gives n = 3,
        // and the deadline moves to 0.5 s ahead of t.
        uint64_t n = (t - s_->next_update_ns) / every + 1;
        s_->next_update_ns += n * every;
        // With SET on the deadline still moves, but the calendar stands still and no flag is
        // raised.
        if (!(r[kRegB] & kSet)) {
            // Only the last of several updates passed at once is checked against the alarm; with AIE
            // or UIE on, every update is an event of its own.
            const uint8_t kept[] = {r[kHours], r[kDayOfWeek], r[kDay], r[kMonth], r[kYear]};
            rtc_advance(r, r[kRegB], n - 1);
            rtc_advance(r, r[kRegB], 1);
            if (fault_ == Fault::no_hour_carry) {
                r[kHours] = kept[0];
                r[kDayOfWeek] = kept[1];
                r[kDay] = kept[2];
                r[kMonth] = kept[3];
                r[kYear] = kept[4];
            }
            r[kRegC] |= kUf;
            if (rtc_alarm_matches(r)) r[kRegC] |= kAf;
        }
    }
    if (uint32_t pc = periodic_cycles(); pc && fault_ != Fault::periodic_dead) {
        uint64_t seen = cycles_in(t - s_->divider_origin_ns) / pc;
        // Several periods passed at once set PF a single time, while the listener gets their full
        // number.
        if (seen > s_->periodic_seen) {
            uint64_t passed = seen - s_->periodic_seen;
            s_->periodic_seen = seen;
            r[kRegC] |= kPf;
            if ((r[kRegB] & kPie) && period_listener_) period_listener_(passed);
        }
    }
    update_irq();
}

void Rtc::update_irq() {
    uint8_t& c = s_->cmos[kRegC];
    uint8_t b = s_->cmos[kRegB];
    // IRQF follows the enables: clearing one drops the line, setting one with its flag pending raises it.
    bool irq = ((c & kPf) && (b & kPie)) || ((c & kAf) && (b & kAie)) || ((c & kUf) && (b & kUie));
    c = irq ? uint8_t(c | kIrqf) : uint8_t(c & ~kIrqf);
    bool line = irq && fault_ != Fault::irq8_lost;
    if (line == bool(s_->irq_line)) return;
    s_->irq_line = line;
    irq_.set(line);
}

uint64_t Rtc::next_event() const {
    // A raised line stays up until register C is read or an enable is cleared, and both
    // reschedule, so no event is needed meanwhile.
    if (!running() || s_->irq_line) return kNever;
    uint8_t b = s_->cmos[kRegB];
    uint64_t t = kNever;
    if (b & (kAie | kUie)) t = s_->next_update_ns;
    if ((b & kPie) && periodic_cycles() && fault_ != Fault::periodic_dead)
        t = std::min(t, next_periodic_ns());
    return t;
}

void Rtc::on_event(uint64_t t) {
    settle(t);
}

uint8_t Rtc::read_register(uint8_t reg) {
    uint64_t t = m_.now();
    settle(t);
    uint8_t* r = s_->cmos;
    switch (reg) {
        case kRegA: {
            // The settling above has put the next update after t, so this is true just in the last
            // 244 us before it.
            bool uip = running() && !(r[kRegB] & kSet) && t + kUipLeadNs >= s_->next_update_ns;
            return uint8_t((r[kRegA] & ~kUip) | (uip ? kUip : 0));
        }
        case kRegC: {
            uint8_t v = r[kRegC];
            // Clearing the flags lets `update_irq` drop the line, and the reschedule brings back
            // the events held off while it was up.
            r[kRegC] = 0;
            update_irq();
            m_.reschedule();
            return v;
        }
        case kRegD:
            return kValidRam;
        default:
            return cmos_stuck_.planted && reg == cmos_stuck_reg_ ? uint8_t(cmos_stuck_.apply(r[reg]))
                                                                 : r[reg];
    }
}

void Rtc::write_register(uint8_t reg, uint8_t v) {
    uint64_t t = m_.now();
    // Time up to now is settled under the old settings before the write changes them.
    settle(t);
    uint8_t* r = s_->cmos;
    switch (reg) {
        case kRegA: {
            bool was_running = running();
            uint32_t old_pc = periodic_cycles();
            r[kRegA] = uint8_t(v & ~kUip);
            if (!running()) {
                s_->next_update_ns = kNever;
            } else if (!was_running) {
                s_->divider_origin_ns = t;
                s_->periodic_seen = 0;
                s_->next_update_ns = t + kNsPerSec / 2;
            } else if (periodic_cycles() != old_pc && periodic_cycles()) {
                // A new rate does not restart the divider; periods already passed are recounted so
                // they raise no interrupt. After 100 cycles, going from 32 to 64 cycles a period
                // changes the count from 3 to 1.
                s_->periodic_seen = cycles_in(t - s_->divider_origin_ns) / periodic_cycles();
            }
            break;
        }
        case kRegB:
            r[kRegB] = (v & kSet) ? uint8_t(v & ~kUie) : v;
            break;
        case kRegC:
        case kRegD:
            return;  // read-only
        default:
            r[reg] = v;
            // Calendar, alarm and RAM bytes affect neither the flags nor the deadlines at once; a
            // new alarm is compared at the next update.
            return;
    }
    update_irq();
    m_.reschedule();
}

uint8_t Rtc::in8(uint16_t port) {
    if (port == rtc::kIndexPort) return s_->index;
    return read_register(s_->index & kIndexMask);
}

void Rtc::out8(uint16_t port, uint8_t v) {
    if (port == rtc::kIndexPort) {
        s_->index = v;  // the machine delivers a waiting NMI once the mask is off
        return;
    }
    write_register(s_->index & kIndexMask, v);
}

}  // namespace pcsim
