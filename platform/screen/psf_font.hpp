// A PC screen font in PSF version 1 or 2, with its Unicode table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pcsim::screen {

class PsfFont {
  public:
    // Parses a decompressed PSF1 or PSF2 image; throws FontError naming `origin` when it is malformed.
    static PsfFont parse(std::span<const uint8_t> data, const std::string& origin);
    // Reads and parses a .psf or .psf.gz file; throws FontError.
    static PsfFont load(const std::filesystem::path& path);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytes_per_row() const { return (width_ + 7) / 8; }
    size_t glyph_count() const { return glyph_count_; }
    bool has_unicode_table() const { return !unicode_.empty(); }

    // A glyph's bitmap: height() rows of bytes_per_row() bytes, most significant bit leftmost.
    std::span<const uint8_t> glyph(size_t index) const;
    // The glyph that the Unicode table gives for `cp`, if any.
    std::optional<size_t> glyph_index(char32_t cp) const;
    std::optional<std::span<const uint8_t>> glyph_for(char32_t cp) const;

  private:
    PsfFont() = default;

    int width_ = 0;
    int height_ = 0;
    size_t glyph_count_ = 0;
    std::vector<uint8_t> bitmaps_;
    std::vector<std::pair<char32_t, uint32_t>> unicode_;  // sorted by code point
};

}  // namespace pcsim::screen
