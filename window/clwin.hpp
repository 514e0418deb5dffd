#pragma once
// Text windows: framed rectangles that save the cells and the cursor under them, so that
// windows opened one over another and closed in reverse order restore the screen exactly.
// Window-relative coordinates count from the frame's top left corner.

#include <cstdint>
#include <vector>

inline constexpr uint16_t kClWinMagic = 0xAABB;

struct cl_win {
    uint16_t magic = kClWinMagic;
    int16_t top = 0, bottom = 0;
    int16_t left = 0, right = 0;
    uint8_t attribute = 0;       // interior, set by cl_win_clear
    std::vector<uint8_t> cells;  // character and attribute of each saved cell; empty when not saved
    bool saved = false;
    uint8_t cursor_row = 0, cursor_col = 0;
    uint8_t cursor_start = 0, cursor_end = 0;
};

cl_win* cl_win_open(int top, int bottom, int left, int right, uint8_t attribute);
void cl_win_close(cl_win* window);
cl_win* cl_win_create(int top, int bottom, int left, int right);
void cl_win_free(cl_win* window);
// Ends the program with "Invalid window" unless the window is live.
void cl_win_check(const cl_win* window);
uint8_t cl_win_attr_get(const cl_win* window);
int cl_win_rows_get(const cl_win* window);
int cl_win_cols_get(const cl_win* window);
void cl_win_save(cl_win* window);
void cl_win_restore(cl_win* window);
void cl_win_clear(cl_win* window, uint8_t attribute);
void cl_win_frame(cl_win* window, uint8_t attribute);
// The text at the window-relative position, cut at the window's right edge.
void cl_win_str_put(cl_win* window, const char* text, uint8_t attribute, int row, int column);
void cl_win_str_ctr(cl_win* window, const char* text, uint8_t attribute, int row);
// Character 00h in the window's attribute into min(count, columns - column) cells; returns that number.
int cl_win_fill(cl_win* window, int row, int column, int count);
int cl_win_fill_ctr(cl_win* window, int row, int count);
// One character at the window-relative position, without bounds checks.
void cl_win_char_put(cl_win* window, uint8_t character, uint8_t attribute, int row, int column);
