/*
 * Checks speaker tones by the port traffic and the simulated time they take. The helper sound runs
 * one tone and collects its accesses, tones and duration; the tests compare these with the
 * expected divisor bytes, the restored port 61h and the tick limits.
 */
#include "console/clsound.hpp"

#include <gtest/gtest.h>

#include "console/test_support.hpp"

namespace {

using cltest::port_accesses;
using cltest::PortAccess;
using pcsim::testing::TestMachine;

// One BIOS timer tick, about 54.9 ms.
constexpr uint64_t kTickNs = 54'925'494;

struct SoundRun {
    std::vector<PortAccess> io;
    std::vector<uint32_t> tones;
    uint64_t elapsed_ns;
};

SoundRun sound(pcsim::Machine& m, uint16_t frequency, uint16_t ticks) {
    uint64_t mark = m.trace().total();
    uint64_t t0 = m.now();
    cl_sound(frequency, ticks);
    // The braces evaluate from left to right, after cl_sound has returned, so the trace holds the
    // whole tone.
    SoundRun r{port_accesses(m, mark), cltest::tones(m, mark), m.now() - t0};
    return r;
}

TEST(ClSound, ProgramsChannelTwoAndWaitsTheTicks) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    // The wait ends only when the tick count moves, which needs timer interrupts.
    pcsim::sti();
    struct Case {
        uint16_t frequency, ticks, divisor;
    } cases[] = {{1000, 5, 1190}, {440, 2, 2704}, {21, 1, 56666}, {20, 3, 0}, {0, 1, 0}};
    // 1190000 / 440 gives 2704, sent as 90h and then 0Ah; 20 Hz lies on the limit and gives
    // divisor 0.
    for (const Case& c : cases) {
        SoundRun r = sound(m, c.frequency, c.ticks);
        std::vector<PortAccess> timer;
        std::vector<PortAccess> speaker;
        std::vector<PortAccess> kept;
        for (const PortAccess& a : r.io) {
            if (a.port == 0x42 || a.port == 0x43) timer.push_back(a);
            // Port 61h is read once, before the speaker goes on, and that value must come back in
            // the second write.
            if (a.port == 0x61) (a.dir == 'o' ? speaker : kept).push_back(a);
        }
        ASSERT_EQ(timer.size(), 3u) << c.frequency;
        EXPECT_EQ(timer[0], (PortAccess{'o', 0x43, 0xB6}));
        EXPECT_EQ(timer[1], (PortAccess{'o', 0x42, uint32_t(c.divisor & 0xFF)})) << c.frequency;
        EXPECT_EQ(timer[2], (PortAccess{'o', 0x42, uint32_t(c.divisor >> 8)})) << c.frequency;
        ASSERT_EQ(speaker.size(), 2u);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(speaker[0].value, kept[0].value | 0x03u) << "gate and speaker on";
        EXPECT_EQ(speaker[1].value, kept[0].value) << "port 61h put back";
        EXPECT_EQ(r.tones.size(), 1u) << c.frequency;
        // The low word of the tick count advances by `ticks`: at least ticks - 1 whole ticks pass.
        EXPECT_GE(r.elapsed_ns, (c.ticks - 1) * kTickNs) << c.frequency;
        EXPECT_LE(r.elapsed_ns, (c.ticks + 1) * kTickNs) << c.frequency;
    }
}

TEST(ClBeep, OneThousandHertzForFiveTicks) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    pcsim::sti();
    uint64_t mark = m.trace().total();
    uint64_t t0 = m.now();
    cl_beep();
    EXPECT_EQ(cltest::beeps(m, mark), 1);
    // The first tick may be partly over at the start, so five ticks guarantee only four whole
    // ones.
    EXPECT_GE(m.now() - t0, 4 * kTickNs);
}

}  // namespace
