/*
 * Runs tables of attribute bytes through cell_colours and compares the whole result, once for a
 * colour monitor and once for monochrome.
 */
#include "platform/screen/text_colours.hpp"

#include <gtest/gtest.h>

namespace pcsim::screen {
namespace {

// One attribute with its blink setting; the monitor type is passed by each test's loop, not stored
// here.
struct Case {
    uint8_t attr;
    bool blink_enabled;
    CellColours expected;
};

TEST(TextColours, ColourAttributes) {
    // 9Eh appears with both blink settings: background bits 001 give blue, and with bit 7 included
    // 1001 gives bright blue.
    const Case cases[] = {
        {0x07, true, {0xAAAAAA, 0x000000, false}},
        {0x1E, true, {0xFFFF55, 0x0000AA, false}},
        {0x4F, true, {0xFFFFFF, 0xAA0000, false}},
        {0x70, true, {0x000000, 0xAAAAAA, false}},
        {0x06, true, {0xAA5500, 0x000000, false}},  // brown, not dark yellow
        {0x08, true, {0x555555, 0x000000, false}},
        {0x9E, true, {0xFFFF55, 0x0000AA, false}},   // blinking: shown in its visible phase
        {0x9E, false, {0xFFFF55, 0x5555FF, false}},  // bright background instead
        {0xF0, false, {0x000000, 0xFFFFFF, false}},
    };
    for (const auto& c : cases) {
        // The attribute is turned into an int because a uint8_t would print as a character, not as
        // a hex number.
        EXPECT_EQ(cell_colours(c.attr, c.blink_enabled, false), c.expected)
            << std::hex << int{c.attr} << " blink " << c.blink_enabled;
    }
}

TEST(TextColours, MonochromeAttributes) {
    // F0h is tried both ways since only disabled blinking brightens reverse video; 08h, 80h and
    // 88h show that bits 3 and 7 do not make foreground 0 visible.
    const Case cases[] = {
        {0x07, true, {kMonoNormal, kMonoBlack, false}},  {0x0F, true, {kMonoBright, kMonoBlack, false}},
        {0x01, true, {kMonoNormal, kMonoBlack, true}},   {0x09, true, {kMonoBright, kMonoBlack, true}},
        {0x70, true, {kMonoBlack, kMonoNormal, false}},  {0xF0, true, {kMonoBlack, kMonoNormal, false}},
        {0xF0, false, {kMonoBlack, kMonoBright, false}}, {0x00, true, {kMonoBlack, kMonoBlack, false}},
        {0x08, true, {kMonoBlack, kMonoBlack, false}},   {0x80, true, {kMonoBlack, kMonoBlack, false}},
        {0x88, true, {kMonoBlack, kMonoBlack, false}},   {0x87, true, {kMonoNormal, kMonoBlack, false}},
        {0x1F, true, {kMonoBright, kMonoBlack, false}},  // colour backgrounds show as black
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cell_colours(c.attr, c.blink_enabled, true), c.expected)
            << std::hex << int{c.attr} << " blink " << c.blink_enabled;
    }
}

}  // namespace
}  // namespace pcsim::screen
