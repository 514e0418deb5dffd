#pragma once
// The text part of the video BIOS: what INT 10h's functions share.

#include <cstdint>

#include "platform/devices/vga_state.hpp"

namespace pcsim {

class Machine;
class Vga;
struct BiosDataArea;
struct Regs;

Vga& video_adapter(Machine& m);
bool is_text_mode(uint8_t mode);
// Physical address of text mode memory: B0000h for mode 7, B8000h otherwise.
uint32_t text_memory(uint8_t mode);
// Bytes of text memory the mode owns (all its pages).
uint32_t text_memory_size(Machine& m, uint8_t mode);
int text_pages(Machine& m, uint8_t mode);
// Rows of the text screen: 0040:0084 + 1 on an EGA or VGA, 25 on a CGA or MDA.
int text_rows(Machine& m);
int text_cols(Machine& m);
int text_cols(const BiosDataArea& b);
// Physical address of a cell of a page.
uint32_t cell_address(Machine& m, int page, int row, int col);
uint32_t cell_address(const BiosDataArea& b, int page, int row, int col);

// A CRTC register at the port in 0040:0063, index and value in one word access.
void crtc_write(Machine& m, uint8_t reg, uint8_t value);
// AH=01h: keeps CX in 0040:0060 as given and programs the CRTC's cursor lines, scaled to the
// character height on an EGA or VGA while cursor emulation is on (0040:0087 bit 0 clear).
void set_cursor_type(Machine& m, uint16_t cx);
void program_cursor_lines(Machine& m);
// Programs the CRTC's cursor location from the active page's position in the BIOS data area.
void program_cursor_location(Machine& m);
void set_cursor_position(Machine& m, int page, int row, int col);
void set_cursor_position(Machine& m, BiosDataArea& b, int page, int row, int col);

// AH=00h; false when the adapter does not have the mode (nothing changes then).
bool set_video_mode(Machine& m, uint8_t al);
// Graphics modes (video_graphics.cpp): the mode set of a graphics mode (false for any other),
// pixels, characters and pages; the mode set's common end (DAC, pixel mask, extensions, the video
// board's direct display off) for every mode.
bool is_graphics_mode(Machine& m, uint8_t mode);
bool set_graphics_mode(Machine& m, uint8_t al);
void finish_mode_set(Machine& m, uint8_t mode);
void load_mode_dac(Machine& m, uint8_t mode);
void put_pixel(Machine& m, int page, int x, int y, uint8_t colour);
uint8_t get_pixel(Machine& m, int page, int x, int y);
void graphics_write_cells(Machine& m, int page, uint8_t ch, uint8_t colour, int count);
void graphics_teletype(Machine& m, uint8_t ch, uint8_t colour);
bool set_graphics_page(Machine& m, uint8_t page);

// AH=11h: AL=01h/11h 8x14, 02h/12h 8x8, 04h/14h 8x16 (rows follow from the scan lines).
bool select_text_font(Machine& m, uint8_t al);
// AH=12h BL=30h: scan lines of the next text mode set (AL 0: 200, 1: 350, 2: 400); VGA only.
bool select_scan_lines(Machine& m, uint8_t al);
// AX=1003h.
bool set_blink(Machine& m, bool blink);

void scroll_window(Machine& m, bool up, int lines, uint8_t attr, int top, int left, int bottom, int right);
void write_cells(Machine& m, int page, uint8_t ch, uint8_t attr, int count, bool with_attr);
void write_cells(Machine& m, const BiosDataArea& b, int page, uint8_t ch, uint8_t attr, int count,
                 bool with_attr);
void teletype(Machine& m, uint8_t ch);
void beep(Machine& m);

// AH=12h BL=10h, AH=1Ah, AH=1Bh; false when the adapter's BIOS lacks the function.
bool ega_information(Machine& m, Regs& r);
bool display_combination(Machine& m, Regs& r);
bool functionality_state(Machine& m, Regs& r);

}  // namespace pcsim
