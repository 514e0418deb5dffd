/*
 * Gives the utilities their boxes by passing lines and error flag on to the shared dialogs; only
 * the continue box returns an answer.
 */
#include "testfw/tmbox.hpp"
#include "utilities/nvload/util_build.hpp"

int tm_continue_box(const char* const* lines, int count, int error) {
    return tm_ask_box(lines, count, error);
}

void tm_quit_box(const char* const* lines, int count, int error) {
    tm_message_box(lines, count, error);
}

void tm_warning_quit_box(const char* const* lines, int count) {
    tm_message_box(lines, count, 0);
}

void tm_warning_quit_line(const char* text) {
    // The parameter's own address serves as a one-line array for the call.
    tm_message_box(&text, 1, 0);
}
