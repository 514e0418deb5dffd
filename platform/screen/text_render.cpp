/*
 * Draws each character cell of a text screen into an RGB image. The arguments are checked first,
 * because the painter relies on them when it reads cells and glyphs. The painter then fixes the
 * cell layout and cursor lines, looks up all 256 glyphs once, and goes through the cells. Each
 * scan line of a cell becomes a nine-bit dot pattern, which is coloured from the cell's attribute.
 */
#include "platform/screen/text_render.hpp"

#include <array>
#include <stdexcept>

#include "platform/screen/cp437.hpp"
#include "platform/screen/text_colours.hpp"

namespace pcsim::screen {
namespace {

constexpr int kFontDots = 8;
constexpr uint8_t kCursorDisable = 0x20;
constexpr uint8_t kScanLineMask = 0x1F;

struct CellLayout {
    int dots;       // 8 or 9 dots per character
    int dot_width;  // pixels per dot
};

CellLayout cell_layout(int cols) {
    return cols <= 40 ? CellLayout{8, 2} : CellLayout{9, 1};
}

bool is_line_graphic(uint8_t ch) {
    return ch >= 0xC0 && ch <= 0xDF;
}

void check_arguments(const TextScreenView& view, const CellFont& font) {
    if (view.cells == nullptr || view.cols <= 0 || view.rows <= 0) {
        throw std::invalid_argument("text screen view has no cells");
    }
    // paint_cell reads glyph lines up to char_height, so a shorter font would be read past a
    // glyph's end.
    if (font.width() != kFontDots || font.height() != view.char_height) {
        throw std::invalid_argument("font does not match the screen's character cell");
    }
}

struct CursorLines {
    int first;
    int last;  // first > last: no cursor
};

CursorLines cursor_lines(const TextScreenView& view) {
    const bool on_screen = view.cursor_row >= 0 && view.cursor_row < view.rows && view.cursor_col >= 0 &&
                           view.cursor_col < view.cols;
    // The empty range 1 to 0 makes the cursor test in paint_cell fail for every line.
    if (!view.cursor_visible || !on_screen || (view.cursor_start & kCursorDisable)) return {1, 0};
    const int last = view.cursor_end & kScanLineMask;
    // Only the end is clipped: with 16 lines, 0Dh to 1Fh becomes 13 to 15.
    return {view.cursor_start & kScanLineMask, last < view.char_height ? last : view.char_height - 1};
}

// The dots of one line of a cell, bit 8 the ninth dot (drawn only in 9-dot cells).
unsigned line_dots(uint8_t ch, uint8_t glyph_line, bool solid) {
    if (solid) return 0x1FF;
    return (unsigned{glyph_line} << 1) | (is_line_graphic(ch) ? (glyph_line & 1) : 0);
}

// Keeps a reference to the view and spans that do not own the glyph data, so view and font must
// outlive it.
class TextPainter {
  public:
    TextPainter(const TextScreenView& view, const CellFont& font)
        : view_(view), layout_(cell_layout(view.cols)), cursor_(cursor_lines(view)) {
        const int width = view.cols * layout_.dots * layout_.dot_width;
        image_ = make_image(width, view.rows * view.char_height);
        for (int c = 0; c < 256; ++c) {
            glyphs_[c] = font.glyph_for(cp437_to_unicode(static_cast<uint8_t>(c)));
        }
    }

    // Moves the image out, so a painter serves for one picture only.
    Image paint() && {
        for (int row = 0; row < view_.rows; ++row) {
            for (int col = 0; col < view_.cols; ++col) paint_cell(row, col);
        }
        return std::move(image_);
    }

  private:
    void paint_cell(int row, int col) {
        const uint8_t ch = cell_char(view_, row, col);
        const CellColours colours = cell_colours(cell_attr(view_, row, col), view_.blink_enabled, view_.mono);
        const auto& glyph = glyphs_[ch];
        const bool has_cursor = row == view_.cursor_row && col == view_.cursor_col;
        const int height = view_.char_height;
        for (int line = 0; line < height; ++line) {
            const bool underline = colours.underline && line == height - 1;
            const bool cursor = has_cursor && line >= cursor_.first && line <= cursor_.last;
            // A missing glyph forces a solid line, so line_dots then ignores the zero passed as
            // its glyph line.
            const bool solid = !glyph || underline || cursor;
            const unsigned dots = line_dots(ch, glyph ? (*glyph)[line] : 0, solid);
            paint_line(row * height + line, col, dots, colours);
        }
    }

    void paint_line(int y, int col, unsigned dots, const CellColours& colours) {
        int x = col * layout_.dots * layout_.dot_width;
        for (int dot = 0; dot < layout_.dots; ++dot) {
            // In 8-dot cells the loop stops before bit 0, so the ninth dot is not drawn.
            const bool lit = dots & (0x100u >> dot);
            for (int i = 0; i < layout_.dot_width; ++i) {
                put_pixel(image_, x++, y, lit ? colours.foreground : colours.background);
            }
        }
    }

    const TextScreenView& view_;
    CellLayout layout_;
    CursorLines cursor_;
    Image image_;
    std::array<std::optional<std::span<const uint8_t>>, 256> glyphs_;
};

}  // namespace

Image render_text_screen(const TextScreenView& view, const CellFont& font) {
    check_arguments(view, font);
    return TextPainter(view, font).paint();
}

}  // namespace pcsim::screen
