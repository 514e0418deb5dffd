// Test helper: a PNG file read back through libpng's reader.
#pragma once

#include <png.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/screen/image.hpp"

namespace pcsim::screen {

// The file as 8-bit RGB, whatever its stored format.
inline Image read_png_rgb(const std::filesystem::path& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        throw std::runtime_error("cannot read " + path.string() + ": " + png.message);
    }
    png.format = PNG_FORMAT_RGB;
    Image image = make_image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot decode " + path.string() + ": " + message);
    }
    return image;
}

// Whether the file stores a palette (colour type 3), read from its header.
inline bool png_has_palette(const std::filesystem::path& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    const bool palette = (png.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    png_image_free(&png);
    return palette;
}

}  // namespace pcsim::screen
