/*
 * Writes into a window by coordinates relative to its frame, adding the window's top and left to
 * reach the screen. Strings and fills share one position check, which ends the program when the
 * start lies outside, and both are cut at the right edge. The centred forms only work out a column
 * and hand over to the plain ones.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "console/clvideo.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"

namespace {
// Limits only text that has to be cut; text that fits is passed on whole.
constexpr size_t kMaxCutText = 81;

// The frame counts as part of the window: 20 columns allow 0 to 19.
void check_position(const cl_win* window, int row, int column) {
    if (row < 0) window_fatal("Row < 0.");
    if (row >= cl_win_rows_get(window)) window_fatal("Row too big.");
    if (column < 0) window_fatal("Column < 0.");
    if (column >= cl_win_cols_get(window)) window_fatal("Column too big.");
}
}  // namespace

void cl_win_clear(cl_win* window, uint8_t attribute) {
    cl_win_check(window);
    cl_rect_clear(window->top, window->bottom, window->left, window->right, attribute);
    window->attribute = attribute;
}

void cl_win_frame(cl_win* window, uint8_t attribute) {
    cl_win_check(window);
    cl_rect_frame(window->top, window->bottom, window->left, window->right, attribute);
}

void cl_win_str_put(cl_win* window, const char* text, uint8_t attribute, int row, int column) {
    cl_win_check(window);
    check_position(window, row, column);
    size_t room = size_t(cl_win_cols_get(window) - column);
    if (std::strlen(text) > room) {
        // Copied because the console routine takes no length and needs a terminated string. With
        // 20 columns and column 15, 5 characters remain.
        std::string cut(text, std::min(room, kMaxCutText));
        cl_str_attr_put(cut.c_str(), attribute, window->top + row, window->left + column);
        return;
    }
    cl_str_attr_put(text, attribute, window->top + row, window->left + column);
}

void cl_win_str_ctr(cl_win* window, const char* text, uint8_t attribute, int row) {
    cl_win_check(window);
    int columns = cl_win_cols_get(window);
    int length = int(std::strlen(text));
    // Each half rounds down by itself: 10 columns and 3 characters give 5 - 1 = 4. Longer text
    // starts at 0, as 12 characters would otherwise give -1 and fail the position check.
    int column = length > columns ? 0 : columns / 2 - length / 2;
    cl_win_str_put(window, text, attribute, row, column);
}

int cl_win_fill(cl_win* window, int row, int column, int count) {
    cl_win_check(window);
    check_position(window, row, column);
    // A negative count writes nothing and returns 0.
    int cells = std::max(0, std::min(count, cl_win_cols_get(window) - column));
    for (int i = 0; i < cells; ++i)
        cl_char_attr_put(0x00, window->attribute, window->top + row, window->left + column + i);
    return cells;
}

int cl_win_fill_ctr(cl_win* window, int row, int count) {
    cl_win_check(window);
    // The count must not be much wider than the window: 24 in 20 columns gives column -2, which
    // ends the program.
    return cl_win_fill(window, row, cl_win_cols_get(window) / 2 - count / 2, count);
}

void cl_win_char_put(cl_win* window, uint8_t character, uint8_t attribute, int row, int column) {
    cl_win_check(window);
    cl_char_attr_put(character, attribute, window->top + row, window->left + column);
}
