// What a text attribute byte looks like on a colour or monochrome monitor.
#pragma once

#include <array>
#include <cstdint>

namespace pcsim::screen {

// The VGA's default 16 text colours, 0xRRGGBB, indexed by IRGB.
inline constexpr std::array<uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Grey tones of a monochrome monitor.
inline constexpr uint32_t kMonoBlack = 0x000000;
inline constexpr uint32_t kMonoNormal = 0xAAAAAA;
inline constexpr uint32_t kMonoBright = 0xFFFFFF;

struct CellColours {
    uint32_t foreground;
    uint32_t background;
    bool underline;

    bool operator==(const CellColours&) const = default;
};

// Colour: bits 0-3 the foreground, bits 4-6 the background; bit 7 blinks (shown in its "on" phase,
// the foreground visible) or, with blinking disabled, brightens the background.
//
// Monochrome, as the MDA shows attributes: foreground bits 0-2 = 0 with background 7 is reverse
// video (black on grey); foreground 0 with any other background is invisible (00h, 08h, 80h, 88h);
// everything else is grey on black, white when bit 3 is set, underlined when bits 0-2 are 1. With
// blinking disabled, bit 7 brightens the background of reverse video.
CellColours cell_colours(uint8_t attr, bool blink_enabled, bool mono);

}  // namespace pcsim::screen
