#include "platform/machine/clock.hpp"

#include <ctime>

namespace pcsim {

namespace {
constexpr uint64_t kSpinBelowNs = 20 * kNsPerUs;
}  // namespace

uint64_t Clock::host_monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * kNsPerSec + uint64_t(ts.tv_nsec);
}

int64_t Clock::host_wall_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * int64_t(kNsPerSec) + ts.tv_nsec;
}

uint64_t Clock::real_now() const {
    const uint64_t t = uint64_t(int64_t(host_monotonic_ns()) - s_->real_offset_ns);
    // Kept for the other processes only by a clock in a known mode: a damaged state stays as it was.
    if (t > s_->now_ns && s_->mode == uint8_t(ClockMode::real)) s_->now_ns = t;
    seen_ = t > s_->now_ns ? t : s_->now_ns;
    reads_left_ = kHostReadBatch - 1;
    return seen_;
}

void Clock::advance_to(uint64_t t, uint64_t max_sleep_ns) {
    if (is_virtual()) {
        if (t > s_->now_ns) s_->now_ns = t;
        return;
    }
    uint64_t n = now();
    if (t <= n) return;
    uint64_t d = t - n;
    // The host sleeps for tens of microseconds at least: a shorter step (a counted poll's round)
    // spins on the clock instead, or a wait of many such steps would last many times as long.
    if (d < kSpinBelowNs) {
        while (real_now() < t) {
        }
        return;
    }
    if (d > max_sleep_ns) d = max_sleep_ns;
    timespec ts{time_t(d / kNsPerSec), long(d % kNsPerSec)};
    nanosleep(&ts, nullptr);
    reads_left_ = 0;
}

void Clock::save() {
    reads_left_ = 0;
    s_->now_ns = now();
    s_->wall_at_save_ns = host_wall_ns();
}

void Clock::start_at_zero(ClockMode m) {
    s_->mode = uint8_t(m);
    s_->now_ns = 0;
    s_->real_offset_ns = int64_t(host_monotonic_ns());
    s_->wall_at_save_ns = host_wall_ns();
    seen_ = 0;
    reads_left_ = 0;
}

void Clock::resume() {
    seen_ = 0;
    reads_left_ = 0;
    if (is_virtual()) return;
    const uint64_t host = host_monotonic_ns();
    const int64_t since = int64_t(host) - s_->real_offset_ns - int64_t(s_->now_ns);
    if (since < 0 || uint64_t(since) > host) s_->real_offset_ns = int64_t(host) - int64_t(s_->now_ns);
}

void Clock::set_mode(ClockMode m) {
    reads_left_ = 0;
    uint64_t t = now();
    s_->mode = uint8_t(m);
    s_->now_ns = t;
    s_->real_offset_ns = int64_t(host_monotonic_ns()) - int64_t(t);
}

}  // namespace pcsim
