#pragma once
// Drawing: cell output (direct or through the BIOS, with the pointer hidden), windows, screens,
// the body, fields, buttons, scroll bars, the highlight bar, the status line and the menu bar.

#include <cstdint>

#include "cui/model.hpp"

namespace cui {

// Hides the mouse pointer for the life of a drawing.
class Drawing {
  public:
    Drawing();
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
};

// Cell output at a row and column, clipped to the rows of ctx().clip_top..clip_bottom and to the
// display.
void out_text(int row, int col, const char* text, int count, uint8_t attr);
void out_fill(int row, int col, uint8_t ch, int count, uint8_t attr);
void out_attr(int row, int col, int count, uint8_t attr);
void out_read(int row, int col, int count, uint8_t* cells);
void out_write(int row, int col, int count, const uint8_t* cells);
uint8_t out_char(int row, int col);

// The cells of a rectangle (clipped to the display) into a new buffer; null when memory runs out.
uint8_t* save_cells(int top, int left, int rows, int cols);
// Reads the rectangle into a buffer that save_cells made for it.
void read_cells(uint8_t* cells, int top, int left, int rows, int cols);
void restore_cells(const uint8_t* cells, int top, int left, int rows, int cols);

void draw_window(int top, int left, int height, int width, const uint8_t* frame, uint8_t frame_attr,
                 uint8_t bg);
// Text up to its "\n" or NUL without the "~", padded to the width; the hot letter recoloured.
void draw_hot_text(int row, int col, const char* text, int width, uint8_t attr, uint8_t hot);
// Kind 0 body, 1 help window, 2 list field: first shown line n of t.
void draw_scroll_bar(int top, int col, int height, int n, int t);
int thumb_index(int height, int n, int t);

void draw_title(Screen& s);
void draw_screen(Screen& s, bool scroll_bar);
void draw_body(Screen& s, bool scroll_bar);
void draw_body_scroll_bar(Screen& s);
void draw_group(Screen& s, int g, bool focused);
// The field's label and value in its group's colours (the focused group's when it is focused).
void draw_field_entry(Screen& s, int i);
void draw_field(Screen& s, int i, uint8_t colour);
int place_buttons(Screen& s);  // fills the button entries
int draw_buttons(Screen& s);
void draw_button(Screen& s, int i, bool focused);
void button_focus(Screen& s, int old_index, int new_index);
void blank_buttons(Screen& s);
void draw_status_line(Screen& s);
void draw_help_label(Screen& s);
void blank_help_label();
void draw_menu_bar(Screen& s);
void draw_pull_down(Screen& s, int entry);
void close_pull_down(Screen& s, int entry);

// The focus highlight of the focused field.
void highlight(Screen& s);
void unhighlight(Screen& s);
void forget_highlight(Screen& s);
void highlight_item(Screen& s, int current_item);
int current_item_of(const Screen& s, int i);
void draw_list_row(Screen& s, int i, int r, uint8_t colour);
void draw_choice_item(Screen& s, int i, int item, uint8_t colour);
int list_text_offset(int type);

// Screen rows of body lines.
int body_row(const Screen& s, int line);
bool group_focused(const Screen& s, int g);
uint8_t field_colour(const Screen& s, int i);

// Columns and widths of a choice row's items.
int row_items(const Screen& s, int i, int16_t* cols, int16_t* widths, int max);

// Scrolls the body by one line (dir -1 up, +1 down); false when it cannot.
bool scroll_body(Screen& s, int dir);

}  // namespace cui
