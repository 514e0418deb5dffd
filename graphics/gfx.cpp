/*
 * Draws lines, rectangles, ellipses and arcs through the video BIOS, one INT 10h call per pixel.
 * Every shape ends in pixel, which looks the current mode up in kSizes and drops points outside
 * the screen, so a mode missing from the table draws nothing. The colour and the pen position live
 * in one shared state that a mode change leaves alone.
 */
#include "graphics/gfx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/machine/program_io.hpp"

namespace {

struct gfx_state {
    int16_t colour = 15;
    int x = 0, y = 0;
};

gfx_state& state() {
    static gfx_state s;
    return s;
}

struct mode_size {
    uint8_t mode;
    int16_t w, h, colours;
};

// Each colour count must be a power of two, because gfx_color masks with the count less one.
constexpr mode_size kSizes[] = {
    {0x04, 320, 200, 4},  {0x05, 320, 200, 4},   {0x06, 640, 200, 2},   {0x0D, 320, 200, 16},
    {0x0E, 640, 200, 16}, {0x0F, 640, 350, 2},   {0x10, 640, 350, 16},  {0x11, 640, 480, 2},
    {0x12, 640, 480, 16}, {0x13, 320, 200, 256}, {0x72, 1024, 768, 16}, {0x79, 640, 480, 256},
};

uint8_t bios_mode() {
    return pcsim::peekb({0x40, 0x49});
}

const mode_size* current() {
    uint8_t m = bios_mode();
    for (const mode_size& s : kSizes) {
        if (s.mode == m) return &s;
    }
    return nullptr;
}

void pixel(int x, int y) {
    const mode_size* s = current();
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    pcsim::Regs r;
    r.set_ah(0x0C);
    r.set_al(uint8_t(state().colour));
    r.set_bh(0);
    r.set_cx(uint16_t(x));
    r.set_dx(uint16_t(y));
    pcsim::intr(0x10, r);
}

void span(int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x) pixel(x, y);
}

struct ellipse {
    double cx, cy, rx, ry;
};

// Corners may come in either order. A box without width or height is refused, since a zero radius
// would later be a divisor. Corners (0,0) and (10,4) give centre (5,2) and radii 5 and 2.
bool inscribed(int x1, int y1, int x2, int y2, ellipse* e) {
    if (!current()) return false;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return false;
    *e = {(x1 + x2) / 2.0, (y1 + y2) / 2.0, (x2 - x1) / 2.0, (y2 - y1) / 2.0};
    return true;
}

// Half the ellipse's width on row y (its height at column x, with the axes swapped).
double half_chord(double offset, double r_along, double r_across) {
    // Offset 3 with r_across 5 and r_along 10 gives t = 0.6 and a result of 10 * 0.8 = 8.
    double t = offset / r_across;
    return t >= 1.0 ? 0.0 : r_along * std::sqrt(1.0 - t * t);
}

// Angle of a point seen from the centre, counter-clockwise from the right with y pointing up, 0-2pi.
double angle_of(const ellipse& e, double x, double y) {
    // Dividing by the radii turns the ellipse into a circle, so points on one ray from the centre
    // share an angle even when they lie off the outline.
    double a = std::atan2(-(y - e.cy) / e.ry, (x - e.cx) / e.rx);
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

// Every outline pixel: the row extremes and the column extremes, so steep and flat parts both close.
template <class Plot>
void outline(const ellipse& e, Plot plot) {
    // The row pass leaves gaps where the curve is flat, and the column pass fills them. Some
    // pixels are plotted twice.
    for (int y = int(std::lround(e.cy - e.ry)); y <= int(std::lround(e.cy + e.ry)); ++y) {
        double h = half_chord(y - e.cy, e.rx, e.ry);
        plot(int(std::lround(e.cx - h)), y);
        plot(int(std::lround(e.cx + h)), y);
    }
    for (int x = int(std::lround(e.cx - e.rx)); x <= int(std::lround(e.cx + e.rx)); ++x) {
        double h = half_chord(x - e.cx, e.ry, e.rx);
        plot(x, int(std::lround(e.cy - h)));
        plot(x, int(std::lround(e.cy + h)));
    }
}

}  // namespace

int gfx_mode_set(int16_t mode) {
    pcsim::Regs r;
    r.set_ax(uint16_t(uint8_t(mode)));
    pcsim::intr(0x10, r);
    // Bit 7 of a mode number asks the BIOS to keep video memory and is not part of the mode, so
    // 0x92 is checked as 0x12.
    return bios_mode() == uint8_t(mode & 0x7F) ? 1 : 0;
}

void gfx_config(gfx_videoconfig* config) {
    *config = {};
    config->mode = bios_mode();
    if (const mode_size* s = current()) {
        config->width = s->w;
        config->height = s->h;
        config->colours = s->colours;
    }
}

int16_t gfx_color(int16_t colour) {
    int16_t previous = state().colour;
    const mode_size* s = current();
    // In a 16-colour mode 17 becomes 1; a mode not in the table is masked as 16 colours.
    state().colour = int16_t(colour & ((s ? s->colours : 16) - 1));
    return previous;
}

void gfx_bkcolor(uint32_t rgb) {
    const mode_size* s = current();
    uint8_t entry = 0;
    // Up to 16 colours, pixel value 0 reaches the DAC through attribute register 0, so the entry
    // to change is read from there. Reading 0x3DA makes the next write to 0x3C0 an index.
    if (s && s->colours <= 16) {
        (void)pcsim::inb(0x3DA);
        pcsim::outb(0x3C0, 0x20);  // attribute register 0, the picture kept on
        entry = uint8_t(pcsim::inb(0x3C1) & 0x3F);
        (void)pcsim::inb(0x3DA);
    }
    pcsim::outb(0x3C8, entry);
    // The DAC takes red, green, blue in that order, six bits each; red is the low byte of rgb.
    pcsim::outb(0x3C9, uint8_t(rgb & 0x3F));
    pcsim::outb(0x3C9, uint8_t((rgb >> 8) & 0x3F));
    pcsim::outb(0x3C9, uint8_t((rgb >> 16) & 0x3F));
}

void gfx_rectangle(gfx_fill how, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (how == kGfxFill) {
        for (int y = y1; y <= y2; ++y) span(x1, x2, y);
        return;
    }
    span(x1, x2, y1);
    span(x1, x2, y2);
    for (int y = y1 + 1; y < y2; ++y) {
        pixel(x1, y);
        pixel(x2, y);
    }
}

void gfx_moveto(int x, int y) {
    state().x = x;
    state().y = y;
}

void gfx_lineto(int x, int y) {
    int x0 = state().x, y0 = state().y;
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    // err weighs the x step against the y step, with dy kept negative. From (0,0) to (3,1) it
    // starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1, err = dx + dy;
    for (;;) {
        pixel(x0, y0);
        if (x0 == x && y0 == y) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    gfx_moveto(x, y);
}

int gfx_ellipse(gfx_fill how, int x1, int y1, int x2, int y2) {
    ellipse e;
    if (!inscribed(x1, y1, x2, y2, &e)) return 0;
    if (how == kGfxFill) {
        for (int y = int(std::lround(e.cy - e.ry)); y <= int(std::lround(e.cy + e.ry)); ++y) {
            double h = half_chord(y - e.cy, e.rx, e.ry);
            span(int(std::lround(e.cx - h)), int(std::lround(e.cx + h)), y);
        }
    } else {
        outline(e, pixel);
    }
    return 1;
}

int gfx_arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye) {
    ellipse e;
    if (!inscribed(x1, y1, x2, y2, &e)) return 0;
    double from = angle_of(e, xs, ys), to = angle_of(e, xe, ye);
    // An arc across angle 0 needs its end one turn on: 270 to 90 degrees becomes 270 to 450, and a
    // point at 10 counts as 370. Equal angles give the whole ellipse.
    if (to <= from) to += 2 * std::numbers::pi;
    constexpr double kSlack = 1e-9;
    outline(e, [&](int x, int y) {
        double a = angle_of(e, x, y);
        if (a + kSlack < from) a += 2 * std::numbers::pi;
        if (a >= from - kSlack && a <= to + kSlack) pixel(x, y);
    });
    return 1;
}
