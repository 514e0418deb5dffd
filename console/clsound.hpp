#pragma once
// Speaker tones through timer channel 2.

#include <cstdint>

// A tone of the frequency (Hz) for a number of BIOS timer ticks; 20 Hz or less gives divisor 0.
void cl_sound(uint16_t frequency, uint16_t ticks);
// 1000 Hz for 5 ticks.
void cl_beep();
