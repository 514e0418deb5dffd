#pragma once
// The one-line input field in a centred dialog, and the centred error popup.

#include <cstdint>

struct cl_win;
struct cl_menu;

inline constexpr int kClInputMaxWidth = 73;

struct cl_input {
    cl_win* window = nullptr;
    const char* allowed = nullptr;  // the only characters that may be typed
    int16_t width = 0;
    char* buffer = nullptr;  // the caller's: the value shown at open, the new value at close
    int16_t field_row = 0, field_col = 0;
    int16_t length = 0;  // characters typed so far
};

cl_input* cl_input_open(const char* title, const char* prompt, const char* allowed, int width, char* buffer);
// Keys until Esc with a non-empty buffer.
void cl_input_edit(cl_input* input);
void cl_input_close(cl_input* input);

cl_menu* cl_error_popup_open(const char* text);
// The popup, shown until Esc.
void cl_error_popup(const char* text);
// (width - length) / 2 with the width as 8 bits; 0 when the text is longer.
int cl_ctr_offset(const char* text, int width);
