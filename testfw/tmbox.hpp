#pragma once
// The bottom message boxes: a box rises from the bottom of the screen in the error colour, beeps
// before every key it reads and closes with the screen restored.

struct cl_win;

// Opens rows 19 - count to 24 (count cut to 19) and writes line i centred on window row i + 3.
cl_win* tm_box_open(const char* const* lines, int count);
// Beep and read keys until Esc.
void tm_box_wait_esc();
// Beep and read keys until Enter (1) or Esc (0).
int tm_box_wait_answer();

// "Error" (error flag 1) or "Warning" boxes: the first waits for Esc, the second returns 1 for
// Enter and 0 for Esc.
void tm_message_box(const char* const* lines, int count, int error);
int tm_ask_box(const char* const* lines, int count, int error);

void tm_error_box(const char* text);
void tm_error_box_lines(const char* const* lines, int count);
int tm_error_ask(const char* text);
int tm_error_ask_lines(const char* const* lines, int count);
int tm_warning_ask(const char* text);
int tm_warning_ask_lines(const char* const* lines, int count);
// The "Error" box without a footer, shown for two seconds; no key is read.
void tm_error_flash(const char* const* lines, int count);
