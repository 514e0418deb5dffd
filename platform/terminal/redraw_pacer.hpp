// When the terminal front-end draws the simulated screen: at the first idle after the screen
// changed, but at most once per frame, so that a change is on the terminal within one frame
// and a program that writes the screen all the time is drawn once per frame, not at every idle.
#pragma once

#include <cstdint>

namespace pcsim::terminal {

class RedrawPacer {
  public:
    static constexpr uint64_t kFrameNs = 16'000'000;

    // Asked at every idle with the host time and whether the screen differs from what the
    // terminal shows; true when it is to be drawn now (the draw is then taken as done).
    bool should_draw(uint64_t now_ns, bool changed) {
        if (!changed || (drawn_ && now_ns - last_draw_ns_ < kFrameNs)) return false;
        drawn(now_ns);
        return true;
    }

    // Whether a frame's time has passed since the last draw (what to draw may then be worked out).
    bool frame_due(uint64_t now_ns) const { return !drawn_ || now_ns - last_draw_ns_ >= kFrameNs; }

    // A draw made outside the pacing (a resize, the terminal taken back from a child).
    void drawn(uint64_t now_ns) {
        last_draw_ns_ = now_ns;
        drawn_ = true;
    }

  private:
    uint64_t last_draw_ns_ = 0;
    bool drawn_ = false;
};

}  // namespace pcsim::terminal
