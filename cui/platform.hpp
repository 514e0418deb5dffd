#pragma once
// The library's platform layer: each routine does one BIOS, DOS, mouse-driver or memory operation.
// Policy (when to use which) lives in the parts above.

#include <cstdint>

#include "cui/model.hpp"
#include "platform/machine/far_ptr.hpp"

namespace cui {

// Display and BIOS data area.
int16_t cui_adapter_detect();
uint8_t cui_bios_video_mode();
uint8_t cui_bios_rows();  // 0040:0084 + 1 on an EGA or VGA, else 25

// Cell routines: direct ones at a far cell address, BIOS ones at a row and column of page 0.
void cui_cells_text_direct(const char* text, pcsim::FarPtr at, int count, uint8_t attr);
void cui_cells_fill_direct(uint8_t ch, pcsim::FarPtr at, int count, uint8_t attr);
void cui_cells_attr_direct(uint8_t attr, pcsim::FarPtr at, int count);
void cui_cells_read_direct(pcsim::FarPtr at, int count, uint8_t* cells);
void cui_cells_write_direct(pcsim::FarPtr at, int count, const uint8_t* cells);
void cui_cells_text_bios(const char* text, int row, int col, int count, uint8_t attr);
void cui_cells_fill_bios(uint8_t ch, int row, int col, int count, uint8_t attr);
void cui_cells_attr_bios(uint8_t attr, int row, int col, int count);
void cui_cells_read_bios(int row, int col, int count, uint8_t* cells);
void cui_cells_write_bios(int row, int col, int count, const uint8_t* cells);
void cui_cells_copy_bios(int src_row, int src_col, int dst_row, int dst_col, int count);

// Keyboard, cursor, clock and sound.
uint8_t cui_key_peek();
uint16_t cui_key_read();
uint8_t cui_shift_state();
void cui_cursor_save(CursorRecord* rec);
void cui_cursor_restore(const CursorRecord* rec);
void cui_cursor_goto(int row, int col);
uint16_t cui_cursor_where();
void cui_cursor_park();
void cui_cursor_unpark();
void cui_cursor_tall();
void cui_cursor_low();
struct DosTime {
    uint8_t hour, minute, second, hundredths;
};
DosTime cui_dos_time();
void cui_tick_wait();
void cui_ticks_wait(int count);
void cui_error_beep();

// Interrupt vectors.
void cui_break_install();
void cui_break_remove();
void cui_timer_hook();
void cui_timer_unhook();

// Mouse (INT 33h).
int16_t cui_mouse_reset();
void cui_mouse_show();
void cui_mouse_hide();
void cui_mouse_install();    // cui_mouse_callback with mask 00FFh, keeping the previous handler
void cui_mouse_uninstall();  // the previous handler and mask back
void cui_mouse_queue(uint16_t mask, uint16_t buttons, int16_t x, int16_t y);
bool cui_mouse_take(MouseEvent* e);  // the ring's oldest entry
void cui_mouse_set_vertical(int16_t min, int16_t max);
void cui_mouse_place(int16_t x, int16_t y);
uint16_t cui_mouse_buttons();  // function 5 for the left button: the button status

// Texts.
uint8_t cui_hotkey_char(const char* label);
uint16_t cui_hex16_parse(const char* text);
uint32_t cui_hex32_parse(const char* text);

}  // namespace cui
