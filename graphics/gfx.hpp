#pragma once
// The graphics library of the test modules: BIOS mode set, the mode's size and colours, the drawing
// colour and background, rectangles, lines, ellipses and elliptic arcs. Pixels go through INT 10h
// AH=0Ch, so the graphics controller stays at the BIOS's defaults.

#include <cstdint>

struct gfx_videoconfig {
    int16_t width = 0;  // pixels
    int16_t height = 0;
    int16_t colours = 0;  // 0 in a text mode
    int16_t mode = 0;
};

enum gfx_fill : int16_t { kGfxBorder = 2, kGfxFill = 3 };

// INT 10h AH=00h; 1 when the BIOS took the mode.
int gfx_mode_set(int16_t mode);
void gfx_config(gfx_videoconfig* config);
// The drawing colour, masked to the mode's colours; returns the previous one.
int16_t gfx_color(int16_t colour);
// Background: 00BBGGRRh with 6-bit components, into the DAC entry that colour 0 shows.
void gfx_bkcolor(uint32_t rgb);
// Corners inclusive, in any order.
void gfx_rectangle(gfx_fill how, int x1, int y1, int x2, int y2);
void gfx_moveto(int x, int y);
void gfx_lineto(int x, int y);
// The ellipse inscribed in the box, touching its four sides; 0 outside a graphics mode or for a box
// without width or height.
int gfx_ellipse(gfx_fill how, int x1, int y1, int x2, int y2);
// The part of that ellipse's outline from the ray through (xs, ys) counter-clockwise to the ray
// through (xe, ye), both from its centre; 0 as gfx_ellipse.
int gfx_arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye);
