// An RGB picture, 8 bits per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcsim::screen {

// rgb holds width*height pixels row-major, three bytes (R, G, B) each.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

inline Image make_image(int width, int height) {
    return Image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
}

// Colours are 0xRRGGBB.
inline void put_pixel(Image& image, int x, int y, uint32_t colour) {
    uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
}

inline uint32_t pixel_at(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

}  // namespace pcsim::screen
