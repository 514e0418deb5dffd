/*
 * Builds a one-line field in a centred window and edits the caller's string in place.
 * cl_input_open draws the old value and makes the record that cl_input_edit and cl_input_close
 * take; closing frees the record but leaves the buffer to the caller. The typed length starts at 0
 * though the old value is on show, so the first accepted key replaces that value instead of
 * extending it.
 */
#include "window/clinput.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/clsound.hpp"
#include "console/clvideo.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"
#include "window/tmlang.hpp"
#include "window/winlang.hpp"

namespace {
constexpr int kFieldRow = 3;
constexpr int kPromptRow = 5;
}  // namespace

cl_input* cl_input_open(const char* title, const char* prompt, const char* allowed, int width, char* buffer) {
    cl_input* in = new (std::nothrow) cl_input;
    if (!in) window_fatal("Error:  can't allocate memory.");
    width = std::min(width, kClInputMaxWidth);
    // Both pointers are kept as they are, so the two strings must outlive the record.
    in->allowed = allowed;
    in->buffer = buffer;
    in->width = int16_t(width);
    // The buffer must be writable and have room for width + 1 bytes, since a full field puts its
    // zero at position width.
    if (std::strlen(buffer) > size_t(width)) buffer[width] = '\0';
    in->length = 0;

    bool has_prompt = prompt && *prompt;
    int dialog_width = std::max(int(std::strlen(title)) + 4, int(has_prompt ? std::strlen(prompt) : 0) + 4);
    // A width of 5 asks for 12 columns and gets the minimum of 23; the largest width, 73, asks for
    // exactly 80.
    dialog_width = std::clamp(std::max(dialog_width, width + 7), 23, 80);
    int height = has_prompt ? 9 : 7;
    int top = (25 - height) / 2;
    int left = (80 - dialog_width) / 2;
    uint8_t normal = cl_norm_color_get();
    in->window = cl_win_open(top, top + height - 1, left, left + dialog_width - 1, normal);

    cl_win_str_ctr(in->window, title, normal, 1);
    if (has_prompt) cl_win_str_ctr(in->window, prompt, normal, kPromptRow);
    int lang = cl_lang_index(tm_opt_lang());
    char keys[64];
    std::snprintf(keys, sizeof keys, "%s %s", kWinTextBackspace[lang], kWinTextEsc[lang]);
    cl_win_str_ctr(in->window, keys, normal, height - 2);

    char field[kClInputMaxWidth + 4];
    // The blank after the value is where the cursor stands once the field is full.
    std::snprintf(field, sizeof field, "[%-*.*s ]", width, width, buffer);
    int column = cl_ctr_offset(field, dialog_width);
    cl_win_str_put(in->window, field, normal, kFieldRow, column);
    in->field_row = kFieldRow;
    in->field_col = int16_t(column + 1);
    cl_cur_pos_put(in->window->top + in->field_row, in->window->left + in->field_col);
    return in;
}

void cl_input_edit(cl_input* in) {
    uint8_t normal = cl_norm_color_get();
    cl_curs_on();
    for (;;) {
        int key = cl_kb_get();
        if (key == kKeyEsc) {
            if (in->buffer[0] != '\0') {
                cl_curs_off();
                return;
            }
            cl_beep();
        } else if (key == kKeyBackspace) {
            if (in->length == 0) {
                cl_beep();
                continue;
            }
            --in->length;
            cl_win_char_put(in->window, ' ', normal, in->field_row, in->field_col + in->length);
            // An extended key has a zero low byte, which strchr would find as the end of the
            // allowed string and so accept.
            in->buffer[in->length] = '\0';
        } else if ((key & 0xFF) == 0 || !std::strchr(in->allowed, key) || in->length == in->width) {
            cl_beep();
        } else {
            if (in->length == 0) cl_win_fill(in->window, in->field_row, in->field_col, in->width);
            cl_win_char_put(in->window, uint8_t(key), normal, in->field_row, in->field_col + in->length);
            in->buffer[in->length] = char(key);
            ++in->length;
            cl_win_char_put(in->window, ' ', normal, in->field_row, in->field_col + in->length);
            in->buffer[in->length] = '\0';
        }
    }
}

void cl_input_close(cl_input* in) {
    cl_win_close(in->window);
    delete in;
}
