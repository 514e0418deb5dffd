/*
 * Simulates a tape drive that takes its commands as counts of step pulses and answers on the TRACK
 * 0 line. step() counts pulses, and after a silence advance() hands the count to decode(), which
 * acts through execute() or report(); level() then shows the acknowledgement, report bits or the
 * busy state. Nothing ticks: the tape's place is computed from a start place, start time, speed
 * and target, so methods call advance() before they use the state. Data commands get their length
 * from execution_ns(), and track_ids() and format() then judge by where the tape stands when they
 * are called.
 */
#include "platform/devices/floppy_tape.hpp"

#include <algorithm>
#include <cstring>

#include "platform/devices/fdc765.hpp"
#include "platform/devices/tape_faults.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr int64_t kMicro = 1000000;    // places are in millionths of a segment
constexpr int64_t kLead = kMicro / 2;  // from each end of the tape to its first segment's index

// a, b > 0: a / b rounded down, for a of either sign.
int64_t floor_div(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// All three times count from the last pulse: the command is complete after 10 ms, the
// acknowledgement shows from 12.5 ms, and from 14 ms the line carries a report or the busy state.
constexpr uint64_t kSilenceNs = 10 * kNsPerMs;
constexpr uint64_t kAckFromNs = 12500 * 1000;
constexpr uint64_t kAnswerNs = 14 * kNsPerMs;
constexpr int kWind = 4;

}  // namespace

std::optional<FloppyTapeSpec> read_floppy_tape(const Profile& profile) {
    std::optional<ProfileTable> t = profile.root().table("floppy_tape");
    if (!t) return std::nullopt;
    t->check_keys(
        {"unit", "model_code", "extended", "reports", "queries", "high_rate", "servo_write_s", "cartridge"});
    FloppyTapeSpec s;
    s.unit = int(t->get_int("unit", 3));
    if (s.unit < 0 || s.unit > 3) t->fail("unit", "expected 0 to 3");
    // Units 0 and 1 may already hold the diskette drives the profile declares; units 2 and 3 are
    // not checked here.
    if (s.unit < 2) {
        int64_t type = profile.root().get_int(s.unit ? "post.diskette_b" : "post.diskette_a", 0);
        if (type >= 1 && type <= 4)
            t->fail("unit", std::string("a diskette drive is on unit ") + char('0' + s.unit));
    }
    int64_t model = t->get_int("model_code", 6);
    // The code has to fit five bits, because report 12 packs the cartridge's profile code directly
    // above it.
    if (model < 0 || model > 31) t->fail("model_code", "expected 0 to 31");
    s.model_code = uint8_t(model);
    s.extended = t->get_bool("extended", true);
    s.reports = t->get_bool("reports", true);
    if (std::optional<std::vector<int64_t>> q = t->find_int_array("queries")) {
        for (int64_t v : *q) {
            if (v != 5 && v != 6) t->fail("queries", "expected the queries 5 and 6");
            s.queries.push_back(int(v));
        }
    }
    s.high_rate = t->get_bool("high_rate", false);
    int64_t servo = t->get_int("servo_write_s", 400);
    if (servo < 1 || servo > 3600) t->fail("servo_write_s", "expected 1 to 3600 seconds");
    s.servo_write_s = uint32_t(servo);
    s.cartridge = t->get_string("cartridge", "");
    if (s.cartridge.empty()) t->fail("cartridge", "names the cartridge's image");
    return s;
}

FloppyTape::FloppyTape(Machine& m, FloppyTapeSpec spec, FloppyTapeState* s,
                       std::unique_ptr<CartridgeMedium> medium)
    : m_(m), spec_(std::move(spec)), s_(s), medium_(std::move(medium)) {}

void FloppyTape::power_on() {
    // The whole state is cleared except side_serial, which has to survive a power cycle.
    uint32_t serial = s_->side_serial;
    std::memset(s_, 0, sizeof *s_);
    s_->side_serial = serial;
    // Taking the present count as seen stops follow_cartridge() from treating the cartridge
    // already in as a new one; changed still announces it.
    s_->changes_seen = medium_->changes();
    s_->last_ok = 1;
    s_->changed = medium_->present() ? 1 : 0;
    s_->muted = has_fault(TapeFaultEffect::mute) ? 1 : 0;
    if (const TapeFault* f = fault(TapeFaultEffect::busy)) s_->busy_until = m_.now() + f->arg[0] * kNsPerSec;
}

// Only looks at the counters, so asking does not use up a firing; fault() is the call for a fault
// that takes effect.
bool FloppyTape::has_fault(TapeFaultEffect effect) const {
    const TapeFaultCounters* c = spec_.faults.counters;
    return std::any_of(spec_.faults.rows.begin(), spec_.faults.rows.end(), [&](const TapeFault& f) {
        return f.effect == effect && (!c || !f.times || c->hits[f.index] < f.times);
    });
}

const TapeFault* FloppyTape::fault(TapeFaultEffect effect, uint32_t command) {
    for (const TapeFault& f : spec_.faults.rows) {
        // A refuse row applies to one command number, its arg[0]; other effects ignore the command
        // argument.
        if (f.effect != effect || (effect == TapeFaultEffect::refuse && f.arg[0] != command)) continue;
        if (!spec_.faults.counters || tape_fault_fires(f, *spec_.faults.counters)) return &f;
    }
    return nullptr;
}

bool FloppyTape::cartridge() {
    return medium_->present();
}

uint32_t FloppyTape::rate_kbps() {
    uint32_t r = medium_->rate_kbps();
    uint8_t code = medium_->profile_code();
    bool doubles = code == 1 || code == 2 || code == 6 || code == 7 || code == 10;
    return s_->switched_up && doubles ? r * 2 : r;
}

uint64_t FloppyTape::slot_ns() {
    // 1.1 × 8192 / rate ms.
    return uint64_t(9011200000ull / std::max<uint32_t>(rate_kbps(), 1));
}

int64_t FloppyTape::length() const {
    return int64_t(medium_->segments()) * kMicro + 2 * kLead;
}

// Works out the place at time t by dead reckoning and holds it at the target, so a finished
// movement keeps a nonzero speed; busy() therefore compares the place with the target. At speed 4,
// one segment time moves the tape 4000000 millionths.
int64_t FloppyTape::place(uint64_t t) const {
    if (s_->speed == 0 || t <= s_->t0) return s_->p0;
    auto* self = const_cast<FloppyTape*>(this);
    int64_t moved = int64_t((t - s_->t0) * uint64_t(std::abs(s_->speed)) * kMicro / self->segment_ns());
    return s_->speed > 0 ? std::min(s_->p0 + moved, s_->target) : std::max(s_->p0 - moved, s_->target);
}

double FloppyTape::position() {
    advance(m_.now());
    return double(place(m_.now())) / kMicro;
}

void FloppyTape::move(uint64_t at, int64_t target, int32_t speed) {
    // The place has to be taken before the start time, target and speed it depends on are
    // replaced.
    s_->p0 = place(at);
    s_->t0 = at;
    s_->target = std::clamp<int64_t>(target, 0, length());
    // The direction comes from the target, so the sign of the speed passed in does not matter; a
    // tape already at the target gets speed 0.
    s_->speed = s_->target == s_->p0 ? 0 : (s_->target > s_->p0 ? std::abs(speed) : -std::abs(speed));
}

void FloppyTape::stop(uint64_t at) {
    s_->p0 = place(at);
    s_->t0 = at;
    s_->speed = 0;
    s_->target = s_->p0;
}

void FloppyTape::stream(uint64_t at) {
    // Even tracks run towards the end of the tape and odd ones back towards its beginning.
    move(at, s_->track % 2 ? 0 : length(), 1);
    s_->following = medium_->servo(s_->track) ? 1 : 0;
}

// Not a mere query: the first call after a servo write's time has run out completes it, and leaves
// the tape at place 0 on track 0.
bool FloppyTape::busy(uint64_t now) {
    if (now < s_->busy_until) return true;
    if (s_->servo_writing) {  // the servo write ran out its time
        s_->servo_writing = 0;
        medium_->write_servo();
        s_->last_ok = 1;
        s_->track = 0;
        s_->p0 = 0;
        s_->speed = 0;
        m_.mark_progress();
    }
    return s_->speed != 0 && place(now) != s_->target;
}

// A cartridge change ends whatever the old cartridge was doing and puts the tape at its beginning.
// The busy fault is consulted only when a cartridge is now in.
void FloppyTape::follow_cartridge(uint64_t now) {
    uint32_t changes = medium_->changes();
    if (changes == s_->changes_seen) return;
    s_->changes_seen = changes;
    s_->changed = 1;
    s_->identified = 0;
    s_->servo_writing = 0;
    s_->track = 0;
    s_->p0 = s_->target = 0;
    s_->speed = 0;
    s_->following = 0;
    s_->format_mode = 0;
    const TapeFault* f = medium_->present() ? fault(TapeFaultEffect::busy) : nullptr;
    s_->busy_until = f ? now + f->arg[0] * kNsPerSec : 0;
}

void FloppyTape::advance(uint64_t now) {
    follow_cartridge(now);
    // Decodes as of the moment the silence was complete, not of this call, so the outcome does not
    // depend on how often the line is polled. For a last pulse at 100 ms and a poll at 130 ms, the
    // command acts at 110 ms.
    if (s_->pulses && now >= s_->last_pulse + kSilenceNs) decode(s_->last_pulse + kSilenceNs);
}

bool FloppyTape::level(uint64_t now) {
    if (s_->muted) return false;
    if (s_->pulses) return s_->old_level;  // a command being given: the line as it was
    // The min keeps the unsigned difference from wrapping when now lies before the answer; an
    // answer_at of 0 means no command has been decoded yet.
    uint64_t since = now - std::min(now, s_->answer_at);
    if (s_->answer_at && since < kAckFromNs) return s_->old_level;
    // A refused command shows nothing of its own: the line simply keeps its old level through the
    // window.
    if (s_->answer_at && since < kAnswerNs) return s_->acked ? true : s_->old_level;
    if (s_->report_len) {
        if (s_->report_shown == 0) return true;
        if (s_->report_shown == 2) return false;
        // Bits go out lowest first, with report_next counting from 1. The value 38 in ten bits
        // reads 0, 1, 1, 0, 0, 1, 0, 0, 0, 0.
        return s_->report_value >> (s_->report_next - 1) & 1;
    }
    return busy(now);
}

void FloppyTape::step(bool /*outward*/) {
    uint64_t now = m_.now();
    // Closes an earlier pulse train if the silence has passed, so this pulse starts a new count
    // instead of joining the old one.
    advance(now);
    // Saved before the count rises, because level() returns old_level as soon as pulses is
    // nonzero.
    if (s_->pulses == 0) s_->old_level = level(now) ? 1 : 0;
    // Stops at 255, since wrapping to 0 would look as if no command were under way.
    if (s_->pulses < 255) ++s_->pulses;
    s_->last_pulse = now;
}

bool FloppyTape::track0() {
    uint64_t now = m_.now();
    advance(now);
    return level(now);
}

void FloppyTape::decode(uint64_t at) {
    int n = s_->pulses;
    s_->pulses = 0;
    s_->answer_at = at - kSilenceNs;
    s_->muted = fault(TapeFaultEffect::mute) ? 1 : 0;
    auto refused = [&] { return fault(TapeFaultEffect::refuse, uint32_t(n)) != nullptr; };
    bool ok = false;
    // Inside a report, 3 pulses mean the next bit and 2 end the report without stopping the tape;
    // another count drops the report and runs as an ordinary command. A ten-bit report takes one
    // step to leave the start mark, nine more to reach bit 10 and an eleventh to the end mark,
    // where further steps change nothing.
    if (s_->report_len && s_->expect == 0) {  // a report being read
        if (n == 3) {
            if (s_->report_shown == 0) {
                s_->report_shown = 1;
                s_->report_next = 1;
            } else if (s_->report_next < s_->report_len) {
                ++s_->report_next;
            } else {
                s_->report_shown = 2;
            }
            ok = true;
        } else {
            s_->report_len = 0;
            ok = n == 2;
            if (!ok) ok = execute(n, at);
        }
    } else if (s_->expect == 19) {
        // Cleared before the argument is judged, so a bad argument does not leave the drive
        // waiting for another one.
        s_->expect = 0;
        ok = !refused() && report(n);
    } else if (s_->expect == 28) {
        s_->expect = 0;
        // The track comes offset by 4: 4 pulses choose track 0 and 12 choose track 8, which the
        // direct commands 20 to 27 cannot reach.
        int t = n - 4;
        ok = cartridge() && t >= 0 && t < medium_->tracks() && !busy(at);
        if (ok) {
            s_->track = uint8_t(t);
            stream(at);
        }
    } else if (s_->expect == 30) {
        s_->expect = n == 11 ? 31 : 0;
        ok = n == 11;
    } else if (s_->expect == 31) {
        s_->expect = 0;
        ok = n == 7 && spec_.high_rate;
        if (ok) s_->switched_up = 1;
    } else {
        ok = !refused() && execute(n, at);
    }
    s_->acked = ok ? 1 : 0;
    m_.mark_progress();
}

// Queries 4, 5, 6 and 10 are answered by the acknowledgement alone; 12, 13 and 15 load a value
// that the host then clocks out in decode().
bool FloppyTape::report(int n) {
    bool writable = cartridge() && !medium_->read_only();
    switch (n) {
        case 4:
            return writable;
        case 5:
        case 6:
            return !spec_.reports &&
                   std::find(spec_.queries.begin(), spec_.queries.end(), n) != spec_.queries.end();
        case 10:
            return spec_.high_rate;
        case 12:
        case 13:
        case 15:
            if (!spec_.reports) return false;
            break;
        default:
            return false;
    }
    if (n == 12) {
        uint8_t code = medium_->profile_code() & 31;
        if (!s_->identified && fault(TapeFaultEffect::profile31)) code = 31;
        // Model 6 with profile code 1 gives 6 | 1 << 5 = 38.
        s_->report_value = uint16_t(spec_.model_code | code << 5);
        s_->report_len = 10;
    } else if (n == 13) {
        s_->report_value = spec_.servo_write_s >= 500 ? 0x80 : 0x00;
        s_->report_len = 8;
    } else {
        s_->report_value = uint16_t((s_->switched_up ? 3 : 2) | (s_->switched_up ? 8 : 0));
        s_->report_len = 8;
    }
    s_->report_shown = 0;
    s_->report_next = 0;
    return true;
}

bool FloppyTape::execute(int n, uint64_t at) {
    // Asked first because busy() may complete a servo write and reset the track and place, which
    // the command must then find.
    bool busy_now = busy(at);
    bool in = cartridge();
    // The ends are reported only once the tape has come to rest there.
    auto at_end = [&](bool eot) {
        if (!in || busy_now) return false;
        int64_t p = place(at);
        return eot ? p >= length() : p <= 0;
    };
    if (n >= 20 && n < 28) {
        int t = n - 20;
        if (!in || t >= medium_->tracks()) return false;
        s_->track = uint8_t(t);
        stream(at);
        return true;
    }
    switch (n) {
        case 1:
            stop(at);
            s_->servo_writing = 0;
            s_->expect = 0;
            // The max keeps a longer busy time that is already running from being cut short.
            s_->busy_until = std::max(s_->busy_until, at + 500 * kNsPerMs);
            return true;
        case 2:
            // Breaking off a servo write also ends its waiting time and leaves last_ok at 0, which
            // command 7 reports.
            if (s_->servo_writing) {
                s_->servo_writing = 0;
                s_->busy_until = at;
                s_->last_ok = 0;
            }
            stop(at);
            return true;
        case 3: {
            // Back to just before the segment ahead of the one under the head.
            if (!in) return false;
            stop(at);
            const int64_t slot_micro = kMicro / medium_->sectors();
            int64_t a = along_track(place(at));
            // With 32 sectors a slot is 31250 millionths. From 5300000 the target is (5 - 1) *
            // 1000000 - 3906 = 3996094, just ahead of segment 4's index; in the first segments the
            // max holds it at the end of the tape.
            int64_t back = (floor_div(a, kMicro) - 1) * kMicro - slot_micro / 8;
            move(at, place_of(std::max(back, -kLead)), 1);
            return true;
        }
        case 4:
            if (!in) return false;
            stop(at);
            s_->identified = 1;
            s_->busy_until = std::max(s_->busy_until, at + 2 * kNsPerSec);
            return true;
        case 5:
        case 6:
            if (!in) return false;
            move(at, n == 5 ? length() : 0, kWind);
            s_->following = 0;
            s_->last_ok = 1;
            return true;
        case 7:
            return s_->last_ok != 0;
        case 8:
            return true;
        case 9:
            return !fault(TapeFaultEffect::eot_dead) && at_end(true);
        case 10:
            return !fault(TapeFaultEffect::bot_dead) && at_end(false);
        case 11:
            return in;
        case 12:
            return in && s_->following && medium_->servo(s_->track);
        // Reading the change flag clears it, so a second query is refused until the cartridge
        // changes again.
        case 13: {
            bool was = s_->changed;
            s_->changed = 0;
            return was;
        }
        case 15:
            if (!in) return false;
            stream(at);
            return true;
        case 16:
            s_->format_mode = 1;
            return true;
        case 17:
            s_->format_mode = 0;
            return true;
        case 18:
            return spec_.extended;
        case 19:
            s_->expect = 19;
            return true;
        case 28:
            if (!spec_.extended) return false;
            s_->expect = 28;
            return true;
        case 30:
            s_->expect = 30;
            return true;
        case 31: {
            if (!in || !s_->format_mode || medium_->write_protected()) return false;
            stop(at);
            const TapeFault* f = fault(TapeFaultEffect::servo);
            uint64_t secs = f ? f->arg[0] : spec_.servo_write_s;
            s_->servo_writing = 1;
            // Stays 0 until busy() finds the time run out, so a servo write that is broken off
            // never counts as a success.
            s_->last_ok = 0;
            s_->busy_until = at + uint64_t(secs) * kNsPerSec;
            return true;
        }
        default:
            return false;
    }
}

bool FloppyTape::write_protected() {
    advance(m_.now());
    return !cartridge() || medium_->write_protected();
}

bool FloppyTape::over_servo() {
    return cartridge() && medium_->servo(s_->track) && !s_->servo_writing;
}

uint64_t FloppyTape::turn_ns() {
    return cartridge() ? segment_ns() : 0;
}

// Distance in the track's own reading direction from its first index, negative in the lead. With
// 100 segments the length is 101000000, so 0 lies at place 500000 on even tracks and 100500000 on
// odd ones. place_of() is the inverse.
int64_t FloppyTape::along_track(int64_t p) const {
    return (s_->track % 2 == 0 ? p : length() - p) - kLead;
}

int64_t FloppyTape::place_of(int64_t a) const {
    return s_->track % 2 == 0 ? a + kLead : length() - kLead - a;
}

std::optional<int64_t> FloppyTape::along(uint64_t t) {
    // Winding at speed 4, standing still or running against the track's direction gives no reading
    // position.
    if (s_->speed != (s_->track % 2 == 0 ? 1 : -1)) return std::nullopt;
    return along_track(place(t));
}

bool FloppyTape::readable(FdcRate rate) {
    return over_servo() && pcsim::rate_kbps(rate) == rate_kbps();
}

std::optional<uint64_t> FloppyTape::execution_ns(std::span<const uint8_t> c, FdcRate rate) {
    uint64_t now = m_.now();
    advance(now);
    // With the tape at rest or no servo on the track the command never ends by itself.
    if (!over_servo() || s_->speed == 0 || place(now) == s_->target) return kNever;
    const uint64_t seg = segment_ns();
    const int64_t slot_micro = kMicro / medium_->sectors();
    // Two index pulses from here at the tape's present speed.
    const uint64_t two_index = 2 * seg / uint64_t(std::abs(s_->speed));
    std::optional<int64_t> along_now = along(now);
    if (!along_now || !readable(rate)) return two_index;
    const int64_t a = *along_now;
    auto ns_of = [&](int64_t micro) {
        return uint64_t(std::max<int64_t>(micro, 1)) * seg / uint64_t(kMicro);
    };
    uint8_t cmd = c[0] & 0x1F;
    if (cmd == 0x0A) {  // READ ID: the next sector's ID
        if (a < 0) return ns_of(slot_micro - a);
        return ns_of(slot_micro - a % slot_micro);
    }
    if (cmd == 0x0D) {  // FORMAT: from the next index to one slot before the one after
        // Within the first quarter slot of a segment its index still counts as the next one. The
        // end falls one slot short of the following index, so format() still finds the tape inside
        // the segment. With 32 sectors, from 5300000 the next index is 6000000 and the end
        // 6968750.
        if (!s_->format_mode) return ns_of(slot_micro);
        int64_t next =
            a < 0 ? 0 : (a % kMicro < slot_micro / 4 ? a / kMicro * kMicro : (a / kMicro + 1) * kMicro);
        return ns_of(next - a + kMicro - slot_micro);
    }
    // READ DATA, WRITE DATA: from the first sector's ID to the end of the last one.
    int segment = c[2] | c[3] << 8;
    int first = c[4], last = c[6];
    int64_t start = int64_t(segment) * kMicro + int64_t(first - 1) * slot_micro;
    int64_t end = int64_t(segment) * kMicro + int64_t(last) * slot_micro;
    if (a > start + slot_micro / 2) return two_index;  // gone by: not on this pass
    return ns_of(end - a);
}

std::vector<FdcId> FloppyTape::track_ids(int /*head*/, FdcRate rate) {
    uint64_t now = m_.now();
    advance(now);
    std::optional<int64_t> a = along(now);
    if (!a || !readable(rate)) return {};
    // The segment just passed under the head.
    int64_t slot_micro = kMicro / medium_->sectors();
    // Half a slot back lies inside the sector that has just ended: at 5031250 with 32 sectors this
    // is 5015625, segment 5, sector 1.
    int64_t at = *a - slot_micro / 2;
    if (at < 0) return {};
    int segment = int(at / kMicro);
    if (!medium_->formatted(s_->track, segment)) return {};
    // In an order that puts the sector just passed where the controller's READ ID looks (by the
    // phase of the turn, here the segment time).
    const int n = medium_->sectors();
    const int passed = int(at % kMicro / slot_micro);
    const uint64_t turn = std::max<uint64_t>(segment_ns(), 1);
    const int looked = int((now % turn) * uint64_t(n) / turn);
    std::vector<FdcId> ids(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        // Rotates the list so that the sector just passed lands at index looked. The added n keeps
        // the remainder from going negative when looked + r is less than passed.
        int slot = ((looked + r - passed) % n + n) % n;
        // Segment 300 is recorded as c 44 and h 1, and size code 3 stands for 1024 bytes.
        ids[size_t(slot)] = {uint8_t(segment), uint8_t(segment >> 8), uint8_t(r + 1), 3};
    }
    return ids;
}

namespace {

FdcData data_of(CartridgeMedium::SectorFault f) {
    switch (f) {
        case CartridgeMedium::SectorFault::crc:
            return FdcData::crc;
        case CartridgeMedium::SectorFault::idcrc:
            return FdcData::id_crc;
        case CartridgeMedium::SectorFault::nodata:
            return FdcData::no_data;
        case CartridgeMedium::SectorFault::nodam:
            return FdcData::no_dam;
        case CartridgeMedium::SectorFault::noid:
            return FdcData::no_id;
        default:
            return FdcData::ok;
    }
}

}  // namespace

FdcData FloppyTape::read(int /*head*/, FdcRate /*rate*/, const FdcId& id, std::span<uint8_t> out) {
    int segment = id.c | id.h << 8;
    if (out.size() != 1024) return FdcData::no_data;
    CartridgeMedium::SectorFault f = medium_->fault(s_->track, segment, id.r);
    if (f != CartridgeMedium::SectorFault::none) return data_of(f);
    if (!medium_->read(s_->track, segment, id.r, out)) return FdcData::crc;
    m_.mark_progress();
    return FdcData::ok;
}

FdcData FloppyTape::write(int /*head*/, FdcRate /*rate*/, const FdcId& id, std::span<const uint8_t> in) {
    int segment = id.c | id.h << 8;
    if (medium_->write_protected() || medium_->read_only()) return FdcData::unwritable;
    if (in.size() != 1024) return FdcData::no_data;
    CartridgeMedium::SectorFault f = medium_->fault(s_->track, segment, id.r);
    // A sector with a data CRC fault may be written again, but one whose ID or data mark is at
    // fault cannot be written.
    if (f != CartridgeMedium::SectorFault::none && f != CartridgeMedium::SectorFault::crc) return data_of(f);
    if (!medium_->write(s_->track, segment, id.r, in)) return FdcData::unwritable;
    m_.mark_progress();
    return FdcData::ok;
}

FdcData FloppyTape::format(int /*head*/, FdcRate rate, const std::vector<FdcId>& ids, uint8_t filler) {
    uint64_t now = m_.now();
    advance(now);
    if (!s_->format_mode || medium_->write_protected() || medium_->read_only()) return FdcData::unwritable;
    std::optional<int64_t> a = along(now);
    if (!a || *a < 0 || !readable(rate) || ids.empty()) return FdcData::unwritable;
    // The segment comes from the tape's position, not from the IDs supplied, which only must not
    // be empty; sectors are numbered from 1 regardless of them.
    int segment = int(*a / kMicro);
    if (segment >= medium_->segments()) return FdcData::unwritable;
    std::vector<uint8_t> sector(1024, filler);
    for (int r = 1; r <= medium_->sectors(); ++r) medium_->write(s_->track, segment, r, sector);
    medium_->format(s_->track, segment);
    m_.mark_progress();
    return FdcData::ok;
}

}  // namespace pcsim

namespace pcsim {

FloppyTape* install_floppy_tape(
    Machine& m, Fdc765& fdc, FloppyTapeState* state, TapeFaultCounters* fault_counters,
    const std::function<std::unique_ptr<CartridgeMedium>(const std::string&)>& medium) {
    std::optional<FloppyTapeSpec> spec = read_floppy_tape(m.profile());
    std::vector<TapeFault> faults = tape_faults_of(parse_tape_faults(m.profile()), kFloppyTapeName);
    if (!spec) {
        // Faults planted for a tape that the profile does not have are reported as a profile error
        // instead of being ignored.
        if (!faults.empty())
            m.profile().root().fail("faults.tape", "no floppy tape: the machine has no [floppy_tape]");
        return nullptr;
    }
    spec->faults.rows = std::move(faults);
    spec->faults.counters = fault_counters;
    // Checked before attach(), which would replace and destroy the drive already there.
    if (fdc.unit(spec->unit)) m.profile().root().fail("floppy_tape.unit", "another drive is on that unit");
    std::string path = spec->cartridge[0] == '/' ? spec->cartridge : m.dir() + "/" + spec->cartridge;
    auto tape = std::make_unique<FloppyTape>(m, *spec, state, medium(path));
    // Ownership passes to the controller, so the returned pointer is only valid while the tape
    // stays attached.
    FloppyTape* raw = tape.get();
    fdc.attach(spec->unit, std::move(tape));
    return raw;
}

}  // namespace pcsim
