#pragma once
// What differs between the two builds of the window routines: the test family's and the
// utilities'. A program links the window library and exactly one policy library
// (window_test_policy or window_util_policy), which defines window_policy().

#include <cstdint>

// The message boxes' titles and footers.
enum class BoxText { error_title, warning_title, continue_footer, quit_footer };

struct WindowPolicy {
    int16_t max_row;  // last screen row a window may use
    int16_t max_col;  // last screen column a window may use
    // Ends the program with the text; never returns.
    void (*fatal)(const char* text);
    // The continue-or-quit box's wait: 1 to continue, 0 to quit.
    int (*box_answer)();
    // The quit box's wait: returns on Esc.
    void (*box_quit)();
    // The boxes' texts in the program's language; null: the test framework's own.
    const char* (*box_text)(BoxText which);
};

const WindowPolicy& window_policy();

// The build's fatal exit with a text, or with a format and one number.
[[noreturn]] void window_fatal(const char* text);
[[noreturn]] void window_fatal(const char* format, int value);
