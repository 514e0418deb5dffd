#pragma once
// The three palettes (colour sets, menu colours, status-line attribute), the frame styles and the
// screen types' starting geometry.

#include <cstdint>

#include "cui/model.hpp"

namespace cui {

extern const Palette kPaletteEgaVga;
extern const Palette kPaletteCga;
extern const Palette kPaletteMono;

inline constexpr int kFrameChars = 9;
// Top-left, horizontal, top-right, vertical, bottom-left, bottom-right, left tee, right tee,
// separator.
extern const uint8_t kFrames[3][kFrameChars];
enum FrameChar : int {
    kFrTopLeft = 0,
    kFrHorizontal = 1,
    kFrTopRight = 2,
    kFrVertical = 3,
    kFrBottomLeft = 4,
    kFrBottomRight = 5,
    kFrLeftTee = 6,
    kFrRightTee = 7,
    kFrSeparator = 8,
};

struct Geometry {
    int16_t top, left, height, width, frame;
};
// Heights before the rows of the display beyond 25 are added.
extern const Geometry kGeometry[7];

}  // namespace cui
