#pragma once
// Routines of the utilities' build (link window_util_policy): windows up to row 25 and column 80,
// fatal errors on the console library's error screen, boxes answered with F2 or Esc.

#include <cstdint>

struct cl_win;

// The constructor and destructor of this build.
cl_win* cl_win_alloc(int top, int bottom, int left, int right);
void cl_win_release(cl_win* window);
int cl_win_top_get(const cl_win* window);
int cl_win_bottom_get(const cl_win* window);
int cl_win_left_get(const cl_win* window);
int cl_win_right_get(const cl_win* window);
// Character and attribute at the window-relative position.
void cl_win_cell_get(const cl_win* window, int row, int column, uint8_t* character, uint8_t* attribute);
// Beeps and reads keys until F2 (1) or Esc (0).
int tm_f2_esc_wait();
