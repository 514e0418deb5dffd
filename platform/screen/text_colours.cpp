/*
 * Splits an attribute byte into foreground, background and underline, by one set of rules for
 * colour monitors and another for monochrome.
 */
#include "platform/screen/text_colours.hpp"

namespace pcsim::screen {
namespace {

constexpr uint8_t kBlinkOrBright = 0x80;
constexpr uint8_t kIntensity = 0x08;

CellColours colour_cell(uint8_t attr, bool blink_enabled) {
    // 9Eh has background 1 when bit 7 means blinking, 9 otherwise.
    const int background_mask = blink_enabled ? 0x07 : 0x0F;
    return {kTextPalette[attr & 0x0F], kTextPalette[(attr >> 4) & background_mask], false};
}

CellColours mono_cell(uint8_t attr, bool blink_enabled) {
    const int foreground = attr & 0x07;
    const int background = (attr >> 4) & 0x07;
    const bool bright_background = !blink_enabled && (attr & kBlinkOrBright);
    // Tested before the invisible case, which would otherwise also catch 70h and turn it all
    // black.
    if (foreground == 0 && background == 7) {
        return {kMonoBlack, bright_background ? kMonoBright : kMonoNormal, false};
    }
    if (foreground == 0) return {kMonoBlack, kMonoBlack, false};
    return {(attr & kIntensity) ? kMonoBright : kMonoNormal, kMonoBlack, foreground == 1};
}

}  // namespace

CellColours cell_colours(uint8_t attr, bool blink_enabled, bool mono) {
    return mono ? mono_cell(attr, blink_enabled) : colour_cell(attr, blink_enabled);
}

}  // namespace pcsim::screen
