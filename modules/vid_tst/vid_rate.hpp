#pragma once
// Frames a second from the timer counts of one frame (two counts a clock of 1.19 MHz in mode 3);
// a timed-out measurement (0 counts) gives no rate rather than a division by zero.

#include <cstdint>

inline int vid_rate_of_ticks(uint16_t ticks) {
    return ticks ? int(uint16_t(2380000u / ticks)) : 0;
}
