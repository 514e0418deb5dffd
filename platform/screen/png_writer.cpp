/*
 * Writes RGB and palette pictures as PNG files through libpng's simplified API. Both write_png
 * overloads check the image first, then describe it with image_header and pass it to write_file,
 * which turns a libpng failure into PngError. The checks must come first because libpng receives
 * bare pointers and cannot tell when a buffer is shorter than the stated size.
 */
#include "platform/screen/png_writer.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace pcsim::screen {
namespace {

void check_size(int width, int height, size_t bytes, size_t bytes_per_pixel) {
    // The signs are tested before the casts, which would turn a negative size into a huge one. A 4
    // x 4 RGB image must have exactly 48 bytes.
    if (width <= 0 || height <= 0 || bytes != static_cast<size_t>(width) * height * bytes_per_pixel) {
        throw PngError("image size does not match its pixel data");
    }
}

// libpng's simplified API reports errors in the image record, without longjmp.
void write_file(const std::filesystem::path& path, png_image& image, const void* pixels, int row_stride,
                const void* colormap) {
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels, row_stride, colormap);
    // The message is copied out before the record is released, and the release happens before the
    // throw so that it covers both outcomes.
    const std::string message = image.message;
    png_image_free(&image);
    if (!ok) throw PngError("cannot write " + path.string() + ": " + message);
}

png_image image_header(int width, int height, png_uint_32 format) {
    png_image image;
    // libpng expects a zeroed record with its version set before first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    return image;
}

}  // namespace

void write_png(const std::filesystem::path& path, const Image& image) {
    check_size(image.width, image.height, image.rgb.size(), 3);
    png_image png = image_header(image.width, image.height, PNG_FORMAT_RGB);
    write_file(path, png, image.rgb.data(), image.width * 3, nullptr);
}

void write_png(const std::filesystem::path& path, const IndexedImage& image) {
    check_size(image.width, image.height, image.indices.size(), 1);
    if (image.palette.empty() || image.palette.size() > 256)
        throw PngError("palette must have 1 to 256 colours");
    const auto top = std::max_element(image.indices.begin(), image.indices.end());
    // Dereferencing top relies on check_size having ruled out an empty index list. With 4 colours
    // the highest valid index is 3.
    if (*top >= image.palette.size()) throw PngError("pixel index beyond the palette");
    std::vector<uint8_t> colormap;
    colormap.reserve(image.palette.size() * 3);
    for (uint32_t colour : image.palette) {
        // Red, green, blue is the order that PNG_FORMAT_RGB_COLORMAP names: AA5500h becomes AAh,
        // 55h, 00h.
        colormap.push_back(static_cast<uint8_t>(colour >> 16));
        colormap.push_back(static_cast<uint8_t>(colour >> 8));
        colormap.push_back(static_cast<uint8_t>(colour));
    }
    png_image png = image_header(image.width, image.height, PNG_FORMAT_RGB_COLORMAP);
    png.colormap_entries = static_cast<png_uint_32>(image.palette.size());
    write_file(path, png, image.indices.data(), image.width, colormap.data());
}

}  // namespace pcsim::screen
