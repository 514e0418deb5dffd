// The character font of one text-mode cell height, drawn from console font files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen/psf_font.hpp"

namespace pcsim::screen {

inline const std::filesystem::path kDefaultFontDir = "/usr/share/consolefonts";

// Fonts of one size searched in order: a glyph comes from the first font whose Unicode table lists
// the character. No single installed 8x14 or 8x8 font covers code page 437, so those sizes combine
// several files of the same cell size.
class CellFont {
  public:
    // Throws FontError when `fonts` is empty or their sizes differ.
    explicit CellFont(std::vector<PsfFont> fonts);

    int width() const { return fonts_.front().width(); }
    int height() const { return fonts_.front().height(); }
    int bytes_per_row() const { return fonts_.front().bytes_per_row(); }

    std::optional<std::span<const uint8_t>> glyph_for(char32_t cp) const;

  private:
    std::vector<PsfFont> fonts_;
};

// The font files, in search order, for a cell of 8 dots by `char_height` lines: 16, 14 or 8.
// Throws FontError for any other height.
std::vector<std::string> standard_font_files(int char_height);

// Loads the standard files for `char_height` from `font_dir`; throws FontError.
CellFont load_cell_font(int char_height, const std::filesystem::path& font_dir = kDefaultFontDir);

}  // namespace pcsim::screen
