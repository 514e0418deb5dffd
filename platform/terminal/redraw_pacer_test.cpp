// The front-end's drawing pace: a change is drawn at the next idle unless the last draw is less
// than a frame old, and then at the first idle a frame after it.

#include "platform/terminal/redraw_pacer.hpp"

#include <gtest/gtest.h>

namespace {

using pcsim::terminal::RedrawPacer;
constexpr uint64_t kMs = 1'000'000;

TEST(RedrawPacer, DrawsAChangeAtOnceAfterAQuietFrameAndNothingWithoutOne) {
    RedrawPacer p;
    EXPECT_FALSE(p.should_draw(5 * kMs, false));
    EXPECT_TRUE(p.should_draw(6 * kMs, true)) << "the first change";
    EXPECT_FALSE(p.should_draw(100 * kMs, false));
    EXPECT_TRUE(p.should_draw(101 * kMs, true)) << "long after the last draw: at once";
}

TEST(RedrawPacer, AChangeJustAfterADrawWaitsForTheEndOfTheFrameOnly) {
    RedrawPacer p;
    ASSERT_TRUE(p.should_draw(100 * kMs, true));
    // Idles once a millisecond with the screen changed all the time, as a busy program makes it.
    int draws = 0;
    uint64_t first = 0;
    for (uint64_t t = 101; t <= 164; ++t) {
        if (p.should_draw(t * kMs, true)) {
            if (!first) first = t;
            ++draws;
        }
    }
    EXPECT_EQ(first, 116u) << "one frame after the draw before";
    EXPECT_EQ(draws, 4) << "one draw per frame";
}

TEST(RedrawPacer, ADrawOutsideThePacingStartsTheFrame) {
    RedrawPacer p;
    p.drawn(50 * kMs);
    EXPECT_FALSE(p.should_draw(60 * kMs, true));
    EXPECT_TRUE(p.should_draw(66 * kMs, true));
}

}  // namespace
