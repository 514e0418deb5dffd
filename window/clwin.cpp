/*
 * Manages the life of window records. Opening validates the rectangle, registers the record in the
 * process-wide live set, and saves the screen before clearing and framing it. Closing puts the
 * screen back and then frees the record. The accessors check the handle against the live set
 * first, and a bad one ends the program.
 */
#include "window/clwin.hpp"

#include <new>

#include "window/policy.hpp"
#include "window/state.hpp"

cl_win* cl_win_create(int top, int bottom, int left, int right) {
    const WindowPolicy& p = window_policy();
    if (top < 0 || top > p.max_row) window_fatal("Invalid row = %d", top);
    if (bottom < 0 || bottom > p.max_row) window_fatal("Invalid row = %d", bottom);
    // Each edge is in range by now, so only their order is left to test; equal edges pass as a
    // single row.
    if (bottom < top) window_fatal("Invalid row = %d", bottom);
    if (left < 0 || left > p.max_col) window_fatal("Invalid col = %d", left);
    if (right < 0 || right > p.max_col) window_fatal("Invalid col = %d", right);
    if (right < left) window_fatal("Invalid col = %d", right);

    cl_win* w = new (std::nothrow) cl_win;
    if (!w) window_fatal("Error:  can't allocate memory.");
    // The casts lose nothing: the checks above held each value between 0 and an int16_t limit.
    w->top = int16_t(top);
    w->bottom = int16_t(bottom);
    w->left = int16_t(left);
    w->right = int16_t(right);
    window_process_state().windows.insert(w);
    return w;
}

// Leaves the screen as it is; cl_win_close restores it first. A second call on the same handle
// fails the check.
void cl_win_free(cl_win* window) {
    cl_win_check(window);
    window->magic = 0;
    window_process_state().windows.erase(window);
    delete window;
}

void cl_win_check(const cl_win* window) {
    const auto& live = window_process_state().windows;
    // The address is looked up before magic is read, so a freed or null pointer is never
    // dereferenced.
    if (!live.contains(window) || window->magic != kClWinMagic) window_fatal("Invalid window");
}

uint8_t cl_win_attr_get(const cl_win* window) {
    cl_win_check(window);
    return window->attribute;
}

int cl_win_rows_get(const cl_win* window) {
    cl_win_check(window);
    return window->bottom - window->top + 1;
}

int cl_win_cols_get(const cl_win* window) {
    cl_win_check(window);
    return window->right - window->left + 1;
}

cl_win* cl_win_open(int top, int bottom, int left, int right, uint8_t attribute) {
    cl_win* w = cl_win_create(top, bottom, left, right);
    cl_win_save(w);
    cl_win_clear(w, attribute);
    cl_win_frame(w, attribute);
    return w;
}

void cl_win_close(cl_win* window) {
    cl_win_restore(window);
    cl_win_free(window);
}
