#include "platform/devices/pit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/devices/device_test_support.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/system_control.hpp"
#include "platform/devices/tone_log.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace pit;
using testing::idle_until;
using testing::TestMachine;

constexpr uint8_t kGateAndSpeaker = sysctl::kGate2 | sysctl::kSpeakerData;

uint16_t counter_port(int ch) {
    return uint16_t(kCounter0Port + ch);
}

class PitTest : public ::testing::Test {
  protected:
    TestMachine tm;
    Machine& m = tm.m();
    void SetUp() override { m.cli(); }

    // Programs a counter with a control word and a two-byte count; returns the tick at which its
    // count is loaded (elapsed 0).
    int64_t program(int ch, uint8_t mode, uint16_t count, bool bcd = false) {
        m.out8(kControlPort,
               uint8_t(counter_select(ch) | kAccessLsbMsb | pit::mode(mode) | (bcd ? kBcd : 0)));
        m.out8(counter_port(ch), uint8_t(count));
        m.out8(counter_port(ch), uint8_t(count >> 8));
        return pit_ticks(m.now()) + 1;
    }
    // Lets time run so that the next port access happens at tick k.
    void next_access_at(int64_t k) { m.clock().advance_to(pit_tick_time(k) - 1000); }
    struct Reading {
        bool out;
        uint16_t count;
    };
    // Read-back of status and count of one counter, latched at tick k.
    Reading read_back(int ch, int64_t k) {
        next_access_at(k);
        m.out8(kControlPort, uint8_t(kReadBack | read_back_counter(ch)));
        uint8_t status = m.in8(counter_port(ch));
        uint8_t lo = m.in8(counter_port(ch));
        uint8_t hi = m.in8(counter_port(ch));
        return {(status & kStatusOut) != 0, uint16_t(hi << 8 | lo)};
    }
};

struct CountCase {
    uint8_t mode;
    uint16_t count;
    bool bcd;
    int64_t elapsed;
    uint16_t expect_count;
    bool expect_out;
};

TEST_F(PitTest, CountsAndOutputFollowTheModes) {
    const CountCase cases[] = {
        // mode 0: OUT low until terminal count, then high; the counter wraps on
        {0, 100, false, 50, 50, false},
        {0, 100, false, 99, 1, false},
        {0, 100, false, 100, 0, true},
        {0, 100, false, 101, 0xFFFF, true},
        // mode 2: one low clock at count 1, reload to N
        {2, 100, false, 98, 2, true},
        {2, 100, false, 99, 1, false},
        {2, 100, false, 100, 100, true},
        {2, 100, false, 250, 50, true},
        {2, 0, false, 3, 0xFFFD, true},
        {2, 0x0100, true, 3, 0x0097, true},
        // mode 3, even count: two per clock, half the period high
        {3, 100, false, 10, 80, true},
        {3, 100, false, 49, 2, true},
        {3, 100, false, 50, 100, false},
        {3, 100, false, 60, 80, false},
        {3, 100, false, 100, 100, true},
        // mode 3, odd count: one clock longer high than low
        {3, 5, false, 6, 4, true},
        {3, 5, false, 7, 2, true},
        {3, 5, false, 8, 5, false},
        {3, 5, false, 9, 2, false},
        {3, 5, false, 10, 5, true},
        // mode 4: one low clock at terminal count
        {4, 100, false, 99, 1, true},
        {4, 100, false, 100, 0, false},
        {4, 100, false, 101, 0xFFFF, true},
    };
    for (const CountCase& c : cases) {
        int64_t start = program(0, c.mode, c.count, c.bcd);
        Reading r = read_back(0, start + c.elapsed);
        EXPECT_EQ(r.count, c.expect_count)
            << "mode " << int(c.mode) << " count " << c.count << " after " << c.elapsed;
        EXPECT_EQ(r.out, c.expect_out)
            << "mode " << int(c.mode) << " count " << c.count << " after " << c.elapsed;
    }
}

TEST_F(PitTest, LatchHoldsTheCountUntilReadInTheAccessOrder) {
    int64_t start = program(0, 2, 1000);
    next_access_at(start + 100);
    m.out8(kControlPort, kSelect0 | kLatchCount);
    m.clock().advance_to(pit_tick_time(start + 500));
    m.out8(kControlPort, kSelect0 | kLatchCount);  // a second latch before the first is read changes nothing
    EXPECT_EQ(m.in8(kCounter0Port), 900 & 0xFF);
    EXPECT_EQ(m.in8(kCounter0Port), 900 >> 8);

    // LSB only and MSB only: one byte written and read per access.
    m.out8(kControlPort, kSelect0 | kAccessLsb | kMode2);
    m.out8(kCounter0Port, 0x80);
    start = pit_ticks(m.now()) + 1;
    next_access_at(start + 0x10);
    m.out8(kControlPort, kSelect0 | kLatchCount);
    EXPECT_EQ(m.in8(kCounter0Port), 0x70);
    m.out8(kControlPort, kSelect0 | kAccessMsb | kMode2);
    m.out8(kCounter0Port, 0x12);
    start = pit_ticks(m.now()) + 1;
    next_access_at(start + 0x100);
    m.out8(kControlPort, kSelect0 | kLatchCount);
    EXPECT_EQ(m.in8(kCounter0Port), 0x11);
}

TEST_F(PitTest, NewCountWhileCountingWaitsForTheCycleEnd) {
    // Mode 2: the period in progress completes with the old count.
    int64_t start = program(0, 2, 100);
    next_access_at(start + 30);
    m.out8(kCounter0Port, 50);
    m.out8(kCounter0Port, 0);
    EXPECT_EQ(read_back(0, start + 99).count, 1);
    EXPECT_EQ(read_back(0, start + 110).count, 40);
    EXPECT_EQ(read_back(0, start + 150).count, 50);

    // Mode 3: the half period in progress completes; the new count starts with its low half.
    start = program(0, 3, 100);
    next_access_at(start + 10);
    m.out8(kCounter0Port, 40);
    m.out8(kCounter0Port, 0);
    Reading r = read_back(0, start + 49);
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(r.out);
    r = read_back(0, start + 60);
    EXPECT_EQ(r.count, 20);
    EXPECT_FALSE(r.out);
    r = read_back(0, start + 70);
    EXPECT_EQ(r.count, 40);
    EXPECT_TRUE(r.out) << "the low half of 40 lasts 20 clocks";
}

TEST_F(PitTest, Counter2GateHoldsAndRestarts) {
    m.out8(sysctl::kPortB, 0x00);
    int64_t start = program(2, 0, 1000);
    EXPECT_EQ(read_back(2, start + 300).count, 1000) << "gate low: mode 0 does not count";
    m.out8(sysctl::kPortB, sysctl::kGate2);
    int64_t opened = pit_ticks(m.now());
    EXPECT_EQ(read_back(2, opened + 200).count, 800);
    m.out8(sysctl::kPortB, 0x00);
    int64_t closed = pit_ticks(m.now());
    uint16_t held = read_back(2, closed + 500).count;
    EXPECT_EQ(read_back(2, closed + 900).count, held);

    // Mode 2: gate low forces OUT high; the rising edge reloads the count.
    start = program(2, 2, 100);
    m.out8(sysctl::kPortB, sysctl::kGate2);
    int64_t rise = pit_ticks(m.now()) + 1;
    Reading r = read_back(2, rise + 40);
    EXPECT_EQ(r.count, 60);
    m.out8(sysctl::kPortB, 0x00);
    EXPECT_TRUE(read_back(2, pit_ticks(m.now()) + 99).out);
    m.out8(sysctl::kPortB, sysctl::kGate2);
    rise = pit_ticks(m.now()) + 1;
    EXPECT_EQ(read_back(2, rise + 10).count, 90);
    EXPECT_TRUE(m.in8(sysctl::kPortB) & sysctl::kOut2) << "port 61h bit 5 shows counter 2's OUT";
}

// IRQ 0 interrupts taken within `duration` of machine time, let pass through the idle point.
int count_irq0(Machine& m, uint64_t duration) {
    uint64_t begin = 0, end = 0;
    int ticks = 0;
    Hook h = m.hook_vector(0x08, [&](Regs&, const Chain&) {
        if (m.now() > begin && m.now() <= end) ++ticks;
        m.out8(pic::kMasterCommandPort, pic::kEoi);
    });
    m.out8(pic::kMasterDataPort, uint8_t(~(1u << kIrq)));
    m.sti();  // an edge latched while IRQ 0 was masked comes in here, before the count begins
    begin = m.now();
    end = begin + duration;
    testing::idle_until(m, end);
    m.cli();
    m.unhook(h);
    return ticks;
}

TEST_F(PitTest, Irq0RateFollowsCounter0) {
    struct Rate {
        uint8_t mode;
        uint16_t count;
        int low, high;  // IRQ 0 edges in one second
    };
    const Rate rates[] = {
        {3, 0, 18, 19},  // 65536: 18.2065 Hz
        {2, 0, 18, 19},
        {2, 11932, 99, 100},  // 100 Hz
        {3, 1193, 999, 1001},
    };
    int power_on = count_irq0(m, kNsPerSec);
    EXPECT_GE(power_on, 18);
    EXPECT_LE(power_on, 19);
    for (const Rate& r : rates) {
        program(0, r.mode, r.count);
        int n = count_irq0(m, kNsPerSec);
        EXPECT_GE(n, r.low) << "mode " << int(r.mode) << " count " << r.count;
        EXPECT_LE(n, r.high) << "mode " << int(r.mode) << " count " << r.count;
    }
    // Mode 0 gives one edge at terminal count and no more.
    program(0, 0, 1000);
    EXPECT_EQ(count_irq0(m, kNsPerSec), 1);
}

TEST_F(PitTest, RefreshBitTogglesEvery15Microseconds) {
    uint64_t t0 = m.now();
    uint8_t last = m.in8(sysctl::kPortB) & sysctl::kRefreshToggle;
    int changes = 0;
    while (m.now() - t0 < 100 * kNsPerMs) {
        uint8_t b = m.in8(sysctl::kPortB) & sysctl::kRefreshToggle;
        if (b != last) ++changes;
        last = b;
    }
    // 100 ms / (18 / 1193182 s) = 6628.8
    EXPECT_GE(changes, 6627);
    EXPECT_LE(changes, 6630);
}

TEST_F(PitTest, ToneLogRecordsSpeakerTonesAndTheirLengths) {
    uint64_t from = m.trace().total();
    const unsigned freqs[] = {50, 100, 200, 400, 800, 1600, 3200, 6400};
    m.out8(kControlPort, kSelect2 | kAccessLsbMsb | kMode3);
    for (unsigned f : freqs) {
        uint16_t d = uint16_t(kPitHz / f);
        m.out8(kCounter2Port, uint8_t(d));
        m.out8(kCounter2Port, uint8_t(d >> 8));
        m.out8(sysctl::kPortB, uint8_t(m.in8(sysctl::kPortB) | kGateAndSpeaker));
        m.clock().advance_to(m.now() + 10 * 54925 * kNsPerUs);  // ten timer ticks
    }
    m.out8(sysctl::kPortB, uint8_t(m.in8(sysctl::kPortB) & ~kGateAndSpeaker));
    m.out8(sysctl::kPortB, sysctl::kSpeakerData);  // without the gate: no tone
    m.clock().advance_to(m.now() + kNsPerMs);
    m.out8(sysctl::kPortB, 0x00);

    std::vector<Tone> tones = tone_log(m.trace(), m.now(), from);
    ASSERT_EQ(tones.size(), 8u);
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].hz, freqs[i], freqs[i] * 0.005) << i;
        EXPECT_NEAR(double(tones[i].duration_ns), 549.25e6, 1e4) << i;
        EXPECT_FALSE(tones[i].sounding);
    }

    // A tone still sounding lasts up to now.
    m.out8(sysctl::kPortB, kGateAndSpeaker);
    m.clock().advance_to(m.now() + 5 * kNsPerMs);
    tones = tone_log(m.trace(), m.now(), from);
    ASSERT_EQ(tones.size(), 9u);
    EXPECT_TRUE(tones.back().sounding);
    EXPECT_EQ(tones.back().duration_ns, 5 * kNsPerMs);
}

}  // namespace
}  // namespace pcsim
