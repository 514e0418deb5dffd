#pragma once
// The format utility's own text windows: stacked framed windows that save the cells under them (in
// DOS memory blocks), texts on the frame and inside, the menu with its highlight bar and digit
// selection, the number field, the colour kinds, the keyboard reads and the critical-error window.
// Everything goes through the BIOS video service on page 0, or through standard output at the
// BIOS cursor.

#include <cstdint>
#include <string>
#include <vector>

namespace fmt {

enum Colour { kNormal = 0, kHelp = 1, kError = 2 };
enum Align { kLeft = 0, kCentre = 1, kRight = 2 };
enum Where { kTop = 0, kBottom = 1 };
inline constexpr int kMenuEsc = 27;

// Reads the monochrome flag (bit 2 of 0040:0089) once, at start-up.
void fmt_colour_init();
uint8_t fmt_colour(int kind);

// A handle of 1 or more; 0 when the slots are used up or the save buffer cannot be had.
int fmt_win_open(int row, int col, int width, int height, int style, uint8_t attr, int effect = 0);
void fmt_win_close(int handle);
void fmt_win_text(int handle, int where, int align, const char* text);
void fmt_win_line(int handle, int align, const char* text, int offset);
void fmt_win_line_bottom(int handle, int align, const char* text, int offset);
// The lines inside from the window's third row, cut to the width; an empty string ends them, and
// so does the last inside row. Returns the row after the last written.
int fmt_win_lines(int handle, const std::vector<const char*>& lines);
void fmt_win_clear(int handle);
// The chosen index, kMenuEsc for Esc; F1 (or ';') sets *help and returns the current index.
int fmt_menu_select(int handle, int current, int last, int* help, const std::vector<const char*>& items);
// The number typed, or -1 (Esc, or an empty Enter where allowed).
int fmt_num_field(int row, int col, int min, int max, int start, bool esc_allowed, bool empty_enter_allowed);

uint8_t fmt_key_flush_get();
uint8_t fmt_key_get();
bool fmt_esc_pressed();
bool fmt_enter_or_esc();
void fmt_beep();
void fmt_cursor_off();
void fmt_cursor_on();
void fmt_cursor_put(int row, int col);
void fmt_screen_clear();
void fmt_str_put(int row, int col, uint8_t attr, const char* text);
// A text at (row, col) through standard output.
void fmt_put_at(int row, int col, const std::string& text);

// The INT 24h handler's dialog: 1 retry for Enter, 3 fail for any other key.
int fmt_crit_dialog(uint8_t ah, uint8_t al, uint16_t error_code, uint16_t header_seg, uint16_t header_off);
// Points INT 24h at the dialog; returns the vector found.
uint32_t fmt_crit_install();

}  // namespace fmt
