#pragma once
// The low-level drawing that the video and monitor modules share: a pixel through the BIOS, 4 GB
// segment limits, the extensions' mode set, and the planar (1024 x 768 x 16), banked and linear
// rectangle fills.

#include <cstdint>

// INT 10h AH=0Ch on page 0.
void bios_pixel_put(int row, int column, uint8_t colour);
// DS, ES, FS and GS get 4 GB limits (descriptor 08h: base 0, 4 KB granularity, access 92h), or
// back to 64 KB.
void vid_flat_on();
void vid_flat_off();
void vid_ct_mode_set(uint8_t mode);
// Map mask and enable set/reset on all four planes.
void vid_planar_setup();
// Corners in any order, clipped to 1024 x 768; through the set/reset colour and the bit mask.
void vid_planar_fill(int x1, int y1, int x2, int y2, uint8_t colour);
void vid_banked_fill(int x1, int y1, int x2, int y2, uint8_t colour);
void vid_flat_fill(int x1, int y1, int x2, int y2, uint8_t colour);
