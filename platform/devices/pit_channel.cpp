/*
 * Works out a counter's value, OUT level and edges from a tick number, without stepping. The state
 * describes one segment of counting: a count, the tick where it began and the rising edges
 * gathered before it. Public methods that look at the count or OUT first let settle() bring in a
 * pending count that has come due, then derive the answer from the elapsed ticks. Whatever ends a
 * segment must add its edges to edges_base before the count or start tick changes, or
 * rising_edges() loses them.
 */
#include "platform/devices/pit_channel.hpp"

#include "platform/devices/pit.hpp"

namespace pcsim {

namespace {

// A full count of 10000 comes out as 0, as four digits cannot hold it; 1234 becomes 0x1234.
uint16_t to_bcd(uint32_t v) {
    v %= 10000;
    return uint16_t((v / 1000) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 | (v % 10));
}

uint32_t from_bcd(uint16_t raw) {
    return (raw >> 12) * 1000u + ((raw >> 8) & 15) * 100u + ((raw >> 4) & 15) * 10u + (raw & 15);
}

bool periodic(uint8_t mode) {
    return mode == 2 || mode == 3;
}
bool gate_triggered(uint8_t mode) {
    return mode == 1 || mode == 5;
}

}  // namespace

// The gate is set before the count is written because load() reads it to decide whether the
// counter starts paused.
void PitChannel::power_on(uint8_t mode, uint16_t count, bool gate, int64_t k) {
    s_ = {};
    s_.gate = gate;
    write_control(uint8_t(pit::kAccessLsbMsb | pit::mode(mode)), k);
    write(uint8_t(count), k);
    write(uint8_t(count >> 8), k);
    s_.edges_base = 0;
}

// A paused counter still passes as counting; elapsed() then supplies the held ticks.
bool PitChannel::counting() const {
    return s_.loaded && (!gate_triggered(s_.mode) || s_.triggered);
}

int64_t PitChannel::elapsed(int64_t k) const {
    if (s_.paused) return s_.held;
    int64_t e = k - s_.start_tick;
    // A count written at tick k starts at k + 1, so a look within the same tick would give -1.
    return e < 0 ? 0 : e;
}

// Modes 0 and 1 rise once at tick n. Modes 4 and 5 are low during tick n and rise at n + 1. The
// periodic modes rise at the end of each full period: n = 100 and e = 250 give 2.
uint64_t PitChannel::segment_edges(int64_t e) const {
    int64_t n = s_.count;
    switch (s_.mode) {
        case 0:
        case 1:
            return e >= n ? 1 : 0;
        case 4:
        case 5:
            return e >= n + 1 ? 1 : 0;
        default:
            return n >= 2 ? uint64_t(e / n) : 0;
    }
}

// Leaves start_tick alone, so the caller must at once start a new segment, unload the count or
// pause at 0; otherwise the same edges are counted twice.
void PitChannel::fold_edges(int64_t k) {
    if (counting()) s_.edges_base += segment_edges(elapsed(k));
}

void PitChannel::settle(int64_t k) {
    if (!s_.pending_count || s_.pending_tick == kNoTick || k < s_.pending_tick) return;
    // Counts the old segment only up to the takeover tick, not to k, and must run while count
    // still holds the old value.
    s_.edges_base += segment_edges(s_.pending_tick - s_.start_tick);
    s_.count = s_.pending_count;
    // A count that starts in its low half gets a start tick moved back by its high half. If 40
    // takes over at tick 50, the start is 30 and OUT rises at 70.
    s_.start_tick = s_.pending_low ? s_.pending_tick - int64_t(s_.count + 1) / 2 : s_.pending_tick;
    s_.pending_count = 0;
}

void PitChannel::load(uint32_t count, int64_t k) {
    fold_edges(k);
    s_.count = count;
    s_.loaded = 1;
    s_.pending_count = 0;
    s_.triggered = 0;
    s_.start_tick = k + 1;
    s_.held = 0;
    s_.paused = !gate_triggered(s_.mode) && !s_.gate;
}

void PitChannel::write_control(uint8_t cw, int64_t k) {
    settle(k);
    fold_edges(k);
    s_.control = cw & pit::kStatusControlMask;
    uint8_t mode = (cw >> 1) & 7;
    // Only the working mode is folded to 2 or 3; control keeps the bits as written for the status
    // byte.
    s_.mode = mode >= 6 ? uint8_t(mode - 4) : mode;
    s_.loaded = 0;
    s_.triggered = 0;
    s_.paused = 0;
    s_.pending_count = 0;
    s_.write_msb_next = 0;
    s_.read_msb_next = 0;
    s_.latch_bytes = 0;
    s_.status_latched = 0;
}

bool PitChannel::write(uint8_t v, int64_t k) {
    settle(k);
    uint16_t raw;
    switch (rw()) {
        case 1:
            raw = v;
            break;
        case 2:
            raw = uint16_t(v << 8);
            break;
        default:
            if (!s_.write_msb_next) {
                s_.written = uint16_t((s_.written & 0xFF00) | v);
                s_.write_msb_next = 1;
                if (s_.mode == 0) {  // the first byte stops counting, OUT goes low
                    fold_edges(k);
                    s_.loaded = 0;
                }
                return false;
            }
            raw = uint16_t((v << 8) | (s_.written & 0xFF));
            s_.write_msb_next = 0;
            break;
    }
    s_.written = raw;
    uint32_t n = bcd() ? from_bcd(raw) : raw;
    // Zero stands for the largest count, which also keeps count from being 0 where it is used as a
    // divisor.
    if (n == 0) n = modulus();
    if (periodic(s_.mode) && s_.loaded && s_.paused) {
        s_.count = n;  // taken at the gate's next rising edge
    } else if (periodic(s_.mode) && s_.loaded) {
        // Only the first waiting count fixes the takeover tick; another one written before then
        // just replaces the value.
        if (!s_.pending_count) {
            int64_t p = s_.count, e = k - s_.start_tick;
            if (e < 0) e = 0;
            int64_t boundary = (e / p + 1) * p;
            s_.pending_low = 0;
            // In the high half the takeover is at the falling edge, in the low half at the
            // period's end. With 100 in effect, a write at 10 waits until 50 and one at 60 until
            // 100.
            if (s_.mode == 3 && e % p < (p + 1) / 2) {
                boundary = e / p * p + (p + 1) / 2;
                s_.pending_low = 1;
            }
            s_.pending_tick = s_.start_tick + boundary;
        }
        s_.pending_count = n;
    } else if (gate_triggered(s_.mode) && s_.triggered) {
        s_.pending_count = n;  // taken at the next trigger
        s_.pending_tick = kNoTick;
    } else {
        // Modes 0 and 4 restart at once with the new count, even in the middle of counting.
        load(n, k);
    }
    return true;
}

uint32_t PitChannel::value(int64_t k) {
    settle(k);
    uint32_t m = modulus();
    if (!counting()) return s_.count % m;
    int64_t e = elapsed(k);
    uint32_t n = s_.count;
    switch (s_.mode) {
        case 2:
            return uint32_t(n - uint32_t(e % n)) % m;
        case 3: {
            // Each half counts down by two from n, and an odd n has the longer high half. For n =
            // 5 the five ticks read 5, 4, 2 and then 5, 2.
            uint32_t pos = uint32_t(e % n), h = (n + 1) / 2;
            bool high = pos < h;
            uint32_t q = high ? pos : pos - h;
            uint32_t v;
            if (q == 0) {
                v = n;
            } else if (n % 2 == 0) {
                v = n - 2 * q;
            } else {
                v = high ? n + 1 - 2 * q : n - 1 - 2 * q;
            }
            return v % m;
        }
        default:
            // These modes wrap past zero: a binary count of 100 reads 65535 after 101 ticks.
            // Adding m first keeps the unsigned subtraction from going below zero.
            return uint32_t((n + m - uint32_t(e % m)) % m);
    }
}

bool PitChannel::out(int64_t k) {
    settle(k);
    // Before counting starts OUT is low in mode 0 and high in the others.
    if (!counting()) return s_.mode != 0;
    if (periodic(s_.mode) && s_.paused) return true;
    int64_t e = elapsed(k), n = s_.count;
    switch (s_.mode) {
        case 0:
        case 1:
            return e >= n;
        case 2:
            return n < 2 || e % n != n - 1;
        case 3:
            return e % n < (n + 1) / 2;
        default:
            return e != n;
    }
}

void PitChannel::latch_count(int64_t k) {
    if (s_.latch_bytes) return;
    uint32_t v = value(k);
    s_.latched = bcd() ? to_bcd(v) : uint16_t(v);
    s_.latch_bytes = rw() == 3 ? 2 : 1;
}

void PitChannel::latch_status(int64_t k) {
    if (s_.status_latched) return;
    settle(k);
    // Null count means that the last count written is not in effect yet: absent, pending, due on
    // the next tick, or waiting for a trigger.
    bool null_count =
        !s_.loaded || s_.pending_count || k < s_.start_tick || (gate_triggered(s_.mode) && !s_.triggered);
    s_.status =
        uint8_t((out(k) ? pit::kStatusOut : 0) | (null_count ? pit::kStatusNullCount : 0) | s_.control);
    s_.status_latched = 1;
}

uint8_t PitChannel::read(int64_t k) {
    if (s_.status_latched) {
        s_.status_latched = 0;
        return s_.status;
    }
    uint16_t v;
    bool msb;
    if (s_.latch_bytes) {
        v = s_.latched;
        // With two-byte access, latch_bytes is 2 for the LSB and 1 for the MSB.
        msb = rw() == 2 || (rw() == 3 && s_.latch_bytes == 1);
        --s_.latch_bytes;
    } else {
        // Live reads compute the count afresh, so the two bytes may belong to different counts
        // unless it was latched first.
        uint32_t x = value(k);
        v = bcd() ? to_bcd(x) : uint16_t(x);
        msb = rw() == 2;
        if (rw() == 3) {
            msb = s_.read_msb_next;
            s_.read_msb_next = !s_.read_msb_next;
        }
    }
    return msb ? uint8_t(v >> 8) : uint8_t(v);
}

void PitChannel::set_gate(bool high, int64_t k) {
    settle(k);
    if (high == bool(s_.gate)) return;
    s_.gate = high;
    if (gate_triggered(s_.mode)) {
        if (!high || !s_.loaded) return;
        // A new trigger restarts a running count, so the edges so far are folded before the count
        // and start tick change.
        fold_edges(k);
        if (s_.pending_count) s_.count = s_.pending_count;
        s_.pending_count = 0;
        s_.triggered = 1;
        s_.start_tick = k + 1;
        return;
    }
    if (!s_.loaded) return;
    if (periodic(s_.mode)) {
        if (!high) {
            fold_edges(k);
            if (s_.pending_count) s_.count = s_.pending_count;
            s_.pending_count = 0;
            s_.paused = 1;
            s_.held = 0;
        } else if (s_.paused) {
            s_.paused = 0;
            s_.start_tick = k + 1;
        }
        return;
    }
    if (!high) {  // modes 0 and 4 hold the count while the gate is low
        // Must come before paused is set, since elapsed() would then return the old held value.
        s_.held = elapsed(k);
        s_.paused = 1;
    } else if (s_.paused) {
        // Moves the start so that counting resumes where it stopped: 300 held ticks and a gate
        // rising at tick 1000 give a start of 700.
        s_.start_tick = k - s_.held;
        s_.paused = 0;
    }
}

uint64_t PitChannel::rising_edges(int64_t k) {
    settle(k);
    return s_.edges_base + (counting() ? segment_edges(elapsed(k)) : 0);
}

int64_t PitChannel::next_rising_edge(int64_t k) {
    settle(k);
    if (!counting() || s_.paused) return kNoTick;
    // Left unclamped: before the start tick e is negative, and the first periodic edge is then one
    // full period after the start.
    int64_t e = k - s_.start_tick, n = s_.count;
    switch (s_.mode) {
        case 0:
        case 1:
            return e < n ? s_.start_tick + n : kNoTick;
        case 4:
        case 5:
            return e < n + 1 ? s_.start_tick + n + 1 : kNoTick;
        default: {
            if (n < 2) return kNoTick;
            int64_t t = s_.start_tick + (e < 0 ? n : (e / n + 1) * n);
            if (s_.pending_count && s_.pending_tick < t) {
                // Mode 3 changing its count at a falling edge: the new count's first rising edge.
                int64_t np = s_.pending_count;
                // With 100 in effect from tick 0 and 40 taking over at 50, this gives 50 - 20 + 40
                // = 70 instead of 100.
                t = s_.pending_tick - (np + 1) / 2 + np;
            }
            return t;
        }
    }
}

uint32_t PitChannel::periodic_divisor(int64_t k) {
    settle(k);
    if (!counting() || s_.paused || !periodic(s_.mode)) return 0;
    return s_.pending_count ? s_.pending_count : s_.count;
}

}  // namespace pcsim
