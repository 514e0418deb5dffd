// Pictures written as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/screen/image.hpp"

namespace pcsim::screen {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A palette picture: one index per pixel, row-major, into up to 256 colours 0xRRGGBB.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
};

// Write 8-bit RGB or palette PNG files. Throw PngError when the image is inconsistent (sizes, an
// index beyond the palette) or the file cannot be written.
void write_png(const std::filesystem::path& path, const Image& image);
void write_png(const std::filesystem::path& path, const IndexedImage& image);

}  // namespace pcsim::screen
