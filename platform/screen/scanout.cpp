/*
 * Turns a set of VGA registers and planes into one frame of colour numbers plus a 256-entry table
 * of the RGB colours they show. Geometry is derived first, because the size, row stride and start
 * address drive the pixel loop; that loop then reads one of three memory layouts. Colours are
 * resolved afterwards, once per colour number rather than per pixel. Direct display skips both the
 * geometry and the attribute palette.
 */
#include "platform/screen/scanout.hpp"

#include "platform/screen/graphics_render.hpp"

namespace pcsim::screen {

namespace {

uint8_t component(uint8_t six_bits) {
    // Scales 0-63 to 0-255; adding 31 rounds to the nearest value, so 42 gives 10741 / 63 = 170.
    return uint8_t((six_bits * 255 + 31) / 63);
}

uint32_t dac_colour(const VgaPicture& p, uint8_t index) {
    const uint8_t* e = p.dac + size_t(index & p.dac_mask) * 3;
    if (p.mono) {
        uint8_t g = component(e[1] & 0x3F);
        return uint32_t(g) << 16 | uint32_t(g) << 8 | g;
    }
    return uint32_t(component(e[0] & 0x3F)) << 16 | uint32_t(component(e[1] & 0x3F)) << 8 |
           component(e[2] & 0x3F);
}

// A colour number of a 16-colour mode through the attribute palette to its DAC entry.
uint8_t attribute_colour(const VgaPicture& p, uint8_t value) {
    uint8_t pal = p.attr[(value & p.attr[0x12]) & 0x0F] & 0x3F;
    uint8_t high = uint8_t((p.attr[0x14] & 0x0C) << 4);
    // AR14 bits 0-1 replace palette bits 4-5 here: with AR14 = 05h and entry 3Ah the result is
    // 5Ah, against 7Ah when AR10 bit 7 is clear.
    if (p.attr[0x10] & 0x80) return uint8_t(high | (p.attr[0x14] & 0x03) << 4 | (pal & 0x0F));
    return uint8_t(high | pal);
}

struct Geometry {
    int width, height;
    uint32_t stride, start;
    int rows_per_line;  // scan lines sharing one address row (the CGA modes' banks)
    bool cga_banks;
};

Geometry geometry(const VgaPicture& p) {
    const uint8_t* c = p.crtc;
    const bool packed = (p.attr[0x10] & 0x40) != 0;
    Geometry g{};
    g.width = (c[0x01] + 1) * (packed ? 4 : 8);
    // CR07 supplies bits 8 and 9. CR12 = 8Fh with CR07 = 02h gives 400 lines; CR09 = 41h then
    // shows each row twice, for a height of 200.
    int lines = (c[0x12] | (c[0x07] & 0x02) << 7 | (c[0x07] & 0x40) << 3) + 1;
    if (c[0x09] & 0x80) lines /= 2;
    int per = (c[0x09] & 0x1F) + 1;
    g.cga_banks = !(c[0x17] & 0x01);
    g.rows_per_line = per;
    g.height = g.cga_banks ? lines : lines / per;
    int unit = (c[0x14] & 0x40) ? 4 : (c[0x17] & 0x40) ? 1 : 2;
    g.stride = uint32_t(c[0x13]) * 2 * uint32_t(unit);
    g.start = uint32_t(c[0x0C] << 8 | c[0x0D]) * uint32_t(unit);
    return g;
}

uint8_t plane_byte(const VgaPicture& p, int plane, uint32_t at) {
    return at < p.plane_bytes ? p.planes[plane][at] : 0;
}

}  // namespace

IndexedFrame scan_out(const VgaPicture& p) {
    IndexedFrame f;
    // Blanking clears only the colour table; the colour numbers are still read.
    const bool blank = (p.seq[1] & 0x20) || !(p.attr_index & 0x20);
    if (p.direct) {
        f.width = 1024;
        f.height = 768;
        f.pixels.assign(p.frame_buffer, p.frame_buffer + 1024 * 768);
        for (int i = 0; i < 256; ++i) f.colour[size_t(i)] = blank ? 0 : dac_colour(p, uint8_t(i));
        return f;
    }
    const Geometry g = geometry(p);
    f.width = g.width;
    f.height = g.height;
    f.pixels.assign(size_t(g.width) * size_t(g.height), 0);
    const bool packed = (p.attr[0x10] & 0x40) != 0;
    const bool cga4 = !packed && (p.gc[5] & 0x20);
    for (int y = 0; y < g.height; ++y) {
        uint32_t line =
            g.cga_banks ? uint32_t(y / g.rows_per_line) * g.stride + uint32_t(y % g.rows_per_line) * 0x2000
                        : uint32_t(y) * g.stride;
        uint32_t base = g.start + line;
        uint8_t* out = &f.pixels[size_t(y) * size_t(g.width)];
        for (int x = 0; x < g.width; ++x) {
            if (packed) {
                uint32_t off = base + uint32_t(x);
                // The low two offset bits choose the plane: offset 5 is plane 1, address 1.
                out[x] = plane_byte(p, int(off & 3), off >> 2);
            } else if (cga4) {
                uint32_t off = base + uint32_t(x / 4);
                // Odd bytes come from plane 1 at the even address below them.
                uint8_t byte = plane_byte(p, int(off & 1), off & ~1u);
                out[x] = uint8_t((byte >> ((3 - (x & 3)) * 2)) & 3);
            } else {
                uint32_t off = base + uint32_t(x / 8);
                uint8_t bit = uint8_t(0x80 >> (x & 7)), v = 0;
                for (int plane = 0; plane < 4; ++plane) {
                    if (plane_byte(p, plane, off) & bit) v |= uint8_t(1 << plane);
                }
                out[x] = v;
            }
        }
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t entry = packed ? uint8_t(i) : attribute_colour(p, uint8_t(i));
        f.colour[size_t(i)] = blank ? 0 : dac_colour(p, entry);
    }
    return f;
}

Image frame_image(const IndexedFrame& f) {
    std::array<uint32_t, 256> palette = f.colour;
    return render_indexed(f.width, f.height, f.pixels.data(), palette, 1, 1);
}

}  // namespace pcsim::screen
