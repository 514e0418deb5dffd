#pragma once
// The keyboard module's refresh-toggle wait, also linked by the mouse module.

#include <cstdint>

// Waits until port 61h bit 4 (the DRAM refresh toggle, one change about every 15 microseconds)
// has changed `count` times.
void kbd_refresh_wait(uint16_t count);
