#pragma once
// The set-up family's full-screen error and its single fatal exit.

// The message on a screen in the error colour; returns when F2 is pressed.
void cl_error_screen(const char* message);
// cl_error_screen, text mode 3, exit code 1.
[[noreturn]] void cl_abort(const char* message);
