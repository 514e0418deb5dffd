/*
 * Renders a 3 x 2 picture at several scales, compares each image pixel with the palette colour of
 * its source pixel, and checks that invalid arguments throw.
 */
#include "platform/screen/graphics_render.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pcsim::screen {
namespace {

std::array<uint32_t, 256> test_palette() {
    std::array<uint32_t, 256> palette{};
    // Gives each index its own colour, such as 020406h for 2. Only 255 exceeds 24 bits; the mask
    // cuts it to 0100FDh, since pixel_at can return no more than 24 bits.
    for (int i = 0; i < 256; ++i) palette[i] = (0x010203u * i) & 0xFFFFFF;
    return palette;
}

TEST(GraphicsRender, EachIndexBecomesAScaledBlockOfItsColour) {
    const uint8_t pixels[] = {0, 1, 2, 255, 7, 9};  // 3 x 2
    const auto palette = test_palette();
    struct Case {
        int x_scale, y_scale;
    };
    // The unequal scales would expose swapped axes.
    for (const auto& [xs, ys] : {Case{1, 1}, Case{2, 2}, Case{2, 1}, Case{1, 3}}) {
        const Image image = render_indexed(3, 2, pixels, palette, xs, ys);
        ASSERT_EQ(image.width, 3 * xs);
        ASSERT_EQ(image.height, 2 * ys);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                EXPECT_EQ(pixel_at(image, x, y), palette[pixels[(y / ys) * 3 + x / xs]])
                    << xs << "x" << ys << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsRender, BadArgumentsAreRefused) {
    // Each call below breaks a single argument, so the exception can be traced to that one.
    const uint8_t pixel = 0;
    const auto palette = test_palette();
    EXPECT_THROW(render_indexed(1, 1, nullptr, palette, 1, 1), std::invalid_argument);
    EXPECT_THROW(render_indexed(0, 1, &pixel, palette, 1, 1), std::invalid_argument);
    EXPECT_THROW(render_indexed(1, 0, &pixel, palette, 1, 1), std::invalid_argument);
    EXPECT_THROW(render_indexed(1, 1, &pixel, palette, 0, 1), std::invalid_argument);
    EXPECT_THROW(render_indexed(1, 1, &pixel, palette, 1, 0), std::invalid_argument);
}

}  // namespace
}  // namespace pcsim::screen
