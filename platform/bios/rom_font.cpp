#include <algorithm>

#include "platform/bios/rom.hpp"
#include "platform/screen/cell_font.hpp"
#include "platform/screen/cp437.hpp"
#include "platform/screen/font_error.hpp"

namespace pcsim {

std::array<uint8_t, 2048> rom_font_8x8() {
    std::array<uint8_t, 2048> out{};
    try {
        screen::CellFont font = screen::load_cell_font(8);
        for (int c = 1; c < 256; ++c) {
            auto glyph = font.glyph_for(screen::cp437_to_unicode(uint8_t(c)));
            if (!glyph || glyph->size() < 8) continue;
            std::copy_n(glyph->begin(), 8, out.begin() + c * 8);
        }
    } catch (const screen::FontError&) {
        // Without the console fonts the ROM's glyphs stay blank; text modes do not use them.
    }
    return out;
}

}  // namespace pcsim
