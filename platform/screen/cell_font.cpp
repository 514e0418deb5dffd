#include "platform/screen/cell_font.hpp"

#include "platform/screen/font_error.hpp"

namespace pcsim::screen {

CellFont::CellFont(std::vector<PsfFont> fonts) : fonts_(std::move(fonts)) {
    if (fonts_.empty()) throw FontError("no font files given");
    for (const PsfFont& font : fonts_) {
        if (font.width() != width() || font.height() != height()) {
            throw FontError("fonts of one cell size differ in size");
        }
    }
}

std::optional<std::span<const uint8_t>> CellFont::glyph_for(char32_t cp) const {
    for (const PsfFont& font : fonts_) {
        if (auto glyph = font.glyph_for(cp)) return glyph;
    }
    return std::nullopt;
}

// Chosen by their coverage of code page 437 (checked by the tests): 8x16 is complete; the 8x14 and
// 8x8 sets take the control glyphs, box drawing and blocks from the first file, Latin letters from
// the second, Greek from the third and the rest from the fourth, and lack only 9Eh, A9h, ECh, EFh
// and F0h.
std::vector<std::string> standard_font_files(int char_height) {
    switch (char_height) {
        case 16:
            return {"default8x16.psf.gz"};
        case 14:
            return {"Cyr_a8x14.psf.gz", "lat1-14.psf.gz", "iso07.f14.psf.gz", "LatArCyrHeb-14.psf.gz"};
        case 8:
            return {"Cyr_a8x8.psf.gz", "lat1-08.psf.gz", "iso07.f08.psf.gz", "LatArCyrHeb-08.psf.gz"};
        default:
            throw FontError("no font for " + std::to_string(char_height) + "-line character cells");
    }
}

CellFont load_cell_font(int char_height, const std::filesystem::path& font_dir) {
    std::vector<PsfFont> fonts;
    for (const std::string& name : standard_font_files(char_height)) {
        fonts.push_back(PsfFont::load(font_dir / name));
    }
    return CellFont(std::move(fonts));
}

}  // namespace pcsim::screen
