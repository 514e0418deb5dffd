/*
 * Draws the message boxes at the bottom of the screen and holds them there until they are answered
 * or time out. The error and warning calls go through tm_message_box or tm_ask_box, which open a
 * titled window, wait and close it before returning; tm_error_flash does the same with a delay in
 * place of a key. The key loops come from the window policy, and so does the wording when the
 * policy has a text function.
 */
#include "testfw/tmbox.hpp"

#include "console/clcolor.hpp"
#include "testfw/tmtext.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"

namespace {

// At 19 lines the box starts on row 0 (19 - 19), so a higher count would give a negative top row.
constexpr int kMaxLines = 19;
constexpr int kFlashMs = 2000;

// A count of 25 gives 19 and the later lines are not drawn; a negative count gives 0, which still
// opens a box with room for title and footer.
int shown_lines(int count) {
    return count >= kMaxLines + 1 ? kMaxLines : (count < 0 ? 0 : count);
}

// The box with its title and footer (none when null).
cl_win* open_titled(const char* const* lines, int count, const char* title, const char* footer) {
    cl_win* w = tm_box_open(lines, count);
    uint8_t attr = cl_err_color_get();
    cl_win_str_ctr(w, title, attr, 1);
    // The text fills window rows 3 to count + 2, so one blank row stays above the footer: two
    // lines take rows 3 and 4, the footer row 6. The cut count is used here too, or a long list
    // would push the footer out of the window.
    if (footer) cl_win_str_ctr(w, footer, attr, shown_lines(count) + 4);
    return w;
}

// The build's texts: the utilities' come from the console library, the test family's are the
// framework's own.
const char* box_text(BoxText which) {
    // A policy with its own function supplies all four texts; the switch below serves only when it
    // has none.
    if (window_policy().box_text) return window_policy().box_text(which);
    switch (which) {
        case BoxText::error_title:
            return tm_text(kTmError);
        case BoxText::warning_title:
            return tm_text(kTmWarning);
        case BoxText::continue_footer:
            return tm_text(kTmEnterContinue);
        case BoxText::quit_footer:
            break;
    }
    // The quit footer leaves the switch by break and gets its text here, so every path returns
    // one.
    return tm_text(kTmEscQuit);
}

// Any nonzero error value selects the error title, not just 1.
const char* title_of(int error) {
    return box_text(error ? BoxText::error_title : BoxText::warning_title);
}

}  // namespace

cl_win* tm_box_open(const char* const* lines, int count) {
    count = shown_lines(count);
    uint8_t attr = cl_err_color_get();
    cl_win* w = cl_win_open(19 - count, 24, 0, 79, attr);
    for (int i = 0; i < count; ++i) cl_win_str_ctr(w, lines[i], attr, i + 3);
    return w;
}

// The build's waits: the test family's answer with Enter or Esc (window_test_policy).
void tm_box_wait_esc() {
    window_policy().box_quit();
}

int tm_box_wait_answer() {
    return window_policy().box_answer();
}

void tm_message_box(const char* const* lines, int count, int error) {
    cl_win* w = open_titled(lines, count, title_of(error), box_text(BoxText::quit_footer));
    tm_box_wait_esc();
    cl_win_close(w);
}

int tm_ask_box(const char* const* lines, int count, int error) {
    cl_win* w = open_titled(lines, count, title_of(error), box_text(BoxText::continue_footer));
    int answer = tm_box_wait_answer();
    cl_win_close(w);
    return answer;
}

void tm_error_box(const char* text) {
    // The parameter's own address serves as a one-entry line array. It stays valid long enough
    // because the box is closed before the call returns.
    tm_message_box(&text, 1, 1);
}

void tm_error_box_lines(const char* const* lines, int count) {
    tm_message_box(lines, count, 1);
}

int tm_error_ask(const char* text) {
    return tm_ask_box(&text, 1, 1);
}

int tm_error_ask_lines(const char* const* lines, int count) {
    return tm_ask_box(lines, count, 1);
}

int tm_warning_ask(const char* text) {
    return tm_ask_box(&text, 1, 0);
}

int tm_warning_ask_lines(const char* const* lines, int count) {
    return tm_ask_box(lines, count, 0);
}

void tm_error_flash(const char* const* lines, int count) {
    cl_win* w = open_titled(lines, count, title_of(1), nullptr);
    cl_delay(kFlashMs);
    cl_win_close(w);
}
