// A graphics-mode picture from the video model's pixel indices.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/image.hpp"

namespace pcsim::screen {

// `pixel_indices` holds w*h palette indices, row-major; `palette_rgb` maps them to 0xRRGGBB. Each
// pixel becomes x_scale by y_scale image pixels (e.g. 2x2 for the 320x200 modes shown at 640x400).
// Throws std::invalid_argument for a null buffer, a size below 1 or a scale below 1.
Image render_indexed(int w, int h, const uint8_t* pixel_indices, const std::array<uint32_t, 256>& palette_rgb,
                     int x_scale, int y_scale);

}  // namespace pcsim::screen
