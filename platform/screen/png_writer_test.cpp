/*
 * Writes pictures into a temporary directory and reads them back to compare size, pixels and
 * colour type, then checks that inconsistent images and an impossible path raise PngError.
 */
#include "platform/screen/png_writer.hpp"

#include <gtest/gtest.h>

#include "platform/screen/png_test_reader.hpp"
#include "platform/screen/temp_dir.hpp"

namespace pcsim::screen {
namespace {

class PngWriterTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each has its own TempDir object.
    TempDir dir;
};

TEST_F(PngWriterTest, RgbImageReadsBackUnchanged) {
    Image image = make_image(5, 3);
    for (int y = 0; y < 3; ++y) {
        // Channels differ within a pixel and between neighbours, so swapped channels or shifted
        // pixels would show. The last pixel, x = 4 and y = 2, is 52A2F2h.
        for (int x = 0; x < 5; ++x) put_pixel(image, x, y, 0x102030u * (x + 1) + 0x010101u * y);
    }
    const auto path = dir.path() / "rgb.png";
    write_png(path, image);
    const Image back = read_png_rgb(path);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.rgb, image.rgb);
    EXPECT_FALSE(png_has_palette(path));
}

TEST_F(PngWriterTest, PaletteImageKeepsItsColours) {
    // The second row reverses the first, so mixed-up rows would not go unnoticed.
    const IndexedImage image{4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {0x000000, 0xAA0000, 0x55FF55, 0xFFFFFF}};
    const auto path = dir.path() / "palette.png";
    write_png(path, image);
    EXPECT_TRUE(png_has_palette(path));
    const Image back = read_png_rgb(path);
    ASSERT_EQ(back.width, 4);
    ASSERT_EQ(back.height, 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixel_at(back, i % 4, i / 4), image.palette[image.indices[i]]) << "pixel " << i;
    }
}

TEST_F(PngWriterTest, InconsistentImagesAreRefused) {
    const auto path = dir.path() / "bad.png";
    Image short_rgb = make_image(4, 4);
    // Leaves 47 bytes where 4 x 4 pixels need 48.
    short_rgb.rgb.pop_back();
    EXPECT_THROW(write_png(path, short_rgb), PngError);
    EXPECT_THROW(write_png(path, Image{}), PngError);
    // Index 2 is the first one beyond a palette of two colours.
    EXPECT_THROW(write_png(path, IndexedImage{2, 1, {0, 2}, {0, 1}}), PngError);
    EXPECT_THROW(write_png(path, IndexedImage{2, 1, {0, 0}, {}}), PngError);
    EXPECT_THROW(write_png(path, IndexedImage{2, 1, {0, 0}, std::vector<uint32_t>(257)}), PngError);
    // Shows that the checks run before any output file is created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PngWriterTest, UnwritablePathIsAnError) {
    // The image is valid, so the error can come only from the missing parent directories.
    EXPECT_THROW(write_png(dir.path() / "no" / "such" / "dir.png", make_image(1, 1)), PngError);
}

}  // namespace
}  // namespace pcsim::screen
