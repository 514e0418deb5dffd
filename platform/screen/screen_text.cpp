/*
 * Walks a text screen row by row and writes it as UTF-8, either as plain trimmed text or as a full
 * dump with cursor and attributes. Both forms share the same character conversion and differ in
 * how far along each row they go.
 */
#include "platform/screen/screen_text.hpp"

#include <cstdio>

#include "platform/screen/cp437.hpp"

namespace pcsim::screen {
namespace {

bool shows_blank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20;
}

void append_row_text(std::string& out, const TextScreenView& view, int row, int end_col) {
    for (int col = 0; col < end_col; ++col) append_utf8(out, cp437_to_unicode(cell_char(view, row, col)));
}

void append_attr_run(std::string& out, uint8_t attr, int count) {
    // Two hex digits, the star, a full-range int and the terminator need at most 15 bytes.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02X*%d", attr, count);
    out += buf;
}

void append_attr_runs(std::string& out, const TextScreenView& view, int row) {
    int col = 0;
    while (col < view.cols) {
        const uint8_t attr = cell_attr(view, row, col);
        // Runs end at the row's edge: two cells of 1Eh and four of 07h give "1E*2 07*4".
        int end = col + 1;
        while (end < view.cols && cell_attr(view, row, end) == attr) ++end;
        if (col > 0) out += ' ';
        append_attr_run(out, attr, end - col);
        col = end;
    }
}

}  // namespace

std::string screen_text(const TextScreenView& view) {
    std::string out;
    for (int row = 0; row < view.rows; ++row) {
        // A row of nothing but blanks brings end to 0 and leaves an empty line, so the row count
        // is kept.
        int end = view.cols;
        while (end > 0 && shows_blank(cell_char(view, row, end - 1))) --end;
        append_row_text(out, view, row, end);
        out += '\n';
    }
    return out;
}

std::string screen_cells_dump(const TextScreenView& view) {
    char header[96];
    std::snprintf(header, sizeof header, "%dx%d cursor %d,%d %s %02X-%02X\n", view.cols, view.rows,
                  view.cursor_row, view.cursor_col, view.cursor_visible ? "on" : "off", view.cursor_start,
                  view.cursor_end);
    std::string out = header;
    for (int row = 0; row < view.rows; ++row) {
        out += '|';
        append_row_text(out, view, row, view.cols);
        out += "|\n";
        append_attr_runs(out, view, row);
        out += '\n';
    }
    return out;
}

}  // namespace pcsim::screen
