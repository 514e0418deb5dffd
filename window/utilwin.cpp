/*
 * Thin layer over the window library: the edge getters read the struct directly, while the cell
 * read checks the window first.
 */
#include "window/utilwin.hpp"

#include "console/clvideo.hpp"
#include "window/clwin.hpp"

cl_win* cl_win_alloc(int top, int bottom, int left, int right) {
    return cl_win_create(top, bottom, left, right);
}

void cl_win_release(cl_win* window) {
    cl_win_free(window);
}

int cl_win_top_get(const cl_win* window) {
    return window->top;
}
int cl_win_bottom_get(const cl_win* window) {
    return window->bottom;
}
int cl_win_left_get(const cl_win* window) {
    return window->left;
}
int cl_win_right_get(const cl_win* window) {
    return window->right;
}

void cl_win_cell_get(const cl_win* window, int row, int column, uint8_t* character, uint8_t* attribute) {
    cl_win_check(window);
    // With top 3 and left 10, window cell (2, 4) is screen cell (5, 14).
    cl_char_attr_get(window->top + row, window->left + column, character, attribute);
}
