#pragma once
// The test family's console routines beside the console library: cursor shape and position,
// the normal colour, the attribute swap, a delay, an allocation that cannot fail, and the
// rectangle routines on text video memory (B800h, 160 bytes a row).

#include <cstddef>
#include <cstdint>

void cl_cur_pos_get(uint8_t* row, uint8_t* column);
void cl_cur_shape_get(uint8_t* start_line, uint8_t* end_line);
void cl_cur_shape_put(uint8_t start_line, uint8_t end_line);
// Shows the cursor with shape 0607h.
void cl_curs_on();
// 07h on a monochrome monitor, 17h otherwise.
uint8_t cl_norm_color_get();
// The attribute with its nibbles exchanged.
uint8_t cl_attr_swap(uint8_t attribute);
// Waits the milliseconds through the BIOS wait service.
void cl_delay(uint16_t milliseconds);
// The memory, or the program ends with "Error:  can't allocate memory."; never null.
void* cl_alloc(std::size_t size);

void cl_rect_save(int top, int bottom, int left, int right, uint8_t* buffer);
void cl_rect_restore(int top, int bottom, int left, int right, const uint8_t* buffer);
void cl_rect_clear(int top, int bottom, int left, int right, uint8_t attribute);
void cl_rect_frame(int top, int bottom, int left, int right, uint8_t attribute);
