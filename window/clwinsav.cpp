/*
 * Keeps the screen content and cursor under a window and puts them back. The saved flag ties the
 * two together: restoring works only after a save, and clears the flag so that the next save
 * allocates again.
 */
#include <new>

#include "console/clvideo.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"

void cl_win_save(cl_win* window) {
    cl_win_check(window);
    if (!window->saved) {
        try {
            // Two bytes for each cell, character and attribute: 7 rows of 20 columns take 280
            // bytes.
            window->cells.resize(size_t(cl_win_rows_get(window)) * size_t(cl_win_cols_get(window)) * 2);
        } catch (const std::bad_alloc&) {
            window_fatal("Error:  can't allocate memory.");
        }
        window->saved = true;
    }
    // Also runs when the window is already saved, replacing the earlier copy in the same buffer.
    cl_rect_save(window->top, window->bottom, window->left, window->right, window->cells.data());
    cl_cur_pos_get(&window->cursor_row, &window->cursor_col);
    cl_cur_shape_get(&window->cursor_start, &window->cursor_end);
}

void cl_win_restore(cl_win* window) {
    cl_win_check(window);
    // A window that was created but never saved leaves the screen untouched.
    if (!window->saved) return;
    cl_rect_restore(window->top, window->bottom, window->left, window->right, window->cells.data());
    window->cells.clear();
    window->cells.shrink_to_fit();
    window->saved = false;
    cl_cur_pos_put(window->cursor_row, window->cursor_col);
    cl_cur_shape_put(window->cursor_start, window->cursor_end);
}
