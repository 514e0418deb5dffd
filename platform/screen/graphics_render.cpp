/*
 * Enlarges a picture of palette indices into an RGB image by walking the image pixels and dividing
 * their coordinates back to the source pixel.
 */
#include "platform/screen/graphics_render.hpp"

#include <stdexcept>

namespace pcsim::screen {

Image render_indexed(int w, int h, const uint8_t* pixel_indices, const std::array<uint32_t, 256>& palette_rgb,
                     int x_scale, int y_scale) {
    if (pixel_indices == nullptr || w < 1 || h < 1 || x_scale < 1 || y_scale < 1) {
        throw std::invalid_argument("graphics picture needs pixels, a size and scales of at least 1");
    }
    Image image = make_image(w * x_scale, h * y_scale);
    for (int y = 0; y < image.height; ++y) {
        // With w = 320 and y_scale = 2, image rows 0 and 1 read from offset 0, rows 2 and 3 from
        // offset 320.
        const uint8_t* source_row = pixel_indices + static_cast<size_t>(y / y_scale) * w;
        for (int x = 0; x < image.width; ++x) put_pixel(image, x, y, palette_rgb[source_row[x / x_scale]]);
    }
    return image;
}

}  // namespace pcsim::screen
