#pragma once
// Text output through the BIOS video service: cursor, characters and strings with attributes,
// centring, screen fill and frame, video mode and the screen's size.

#include <cstdint>

// Cursor to (row, column) on the active page.
void cl_cur_pos_put(int row, int column);
// One character with its attribute at (row, column); the cursor stays on that cell.
void cl_char_attr_put(uint8_t character, uint8_t attribute, int row, int column);
// Character and attribute of the cell at (row, column) of the active page; the cursor moves there.
void cl_char_attr_get(int row, int column, uint8_t* character, uint8_t* attribute);
// A text from (row, column), one cell per byte, without clipping.
void cl_str_attr_put(const char* text, uint8_t attribute, int row, int column);
// A text centred on a column: it starts at centre - (length - 1) / 2.
void cl_str_ctr_col(const char* text, uint8_t attribute, int row, int centre);
// A text centred on the screen's width.
void cl_str_ctr(const char* text, uint8_t attribute, int row);
// Clears the whole screen to blanks in the attribute.
void cl_scr_fill(uint8_t attribute);
// Double-line frame round the whole screen.
void cl_border(uint8_t attribute);
// Hides the cursor.
void cl_curs_off();
void cl_vmode_put(uint8_t mode);
uint8_t cl_vmode_get();
int cl_vcolumns_get();
int cl_vrows_get();
// Mode 3 with the cursor hidden; and mode 3 again at the end (the BIOS default cursor returns).
void cl_vid_begin();
void cl_vid_end();
