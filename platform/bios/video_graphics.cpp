// INT 10h in the graphics modes: the mode set, pixels (AH=0Ch, 0Dh) and characters drawn from the
// ROM fonts (AH=09h, 0Ah, 0Eh), with the characters kept per cell for the screen read-back.

#include <algorithm>
#include <map>
#include <optional>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/graphics_text.hpp"
#include "platform/bios/rom.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/bios/video_tables.hpp"
#include "platform/devices/vga.hpp"
#include "platform/devices/video_board.hpp"
#include "platform/machine/machine.hpp"
#include "platform/screen/cell_font.hpp"
#include "platform/screen/cp437.hpp"
#include "platform/screen/font_error.hpp"

namespace pcsim {

namespace {

using namespace vga;

// Index and data registers sit on neighbouring ports, so the index write must come first. The
// index stays selected afterwards.
void reg_write(Machine& m, uint16_t port, uint8_t index, uint8_t v) {
    m.out8(port, index);
    m.out8(uint16_t(port + 1), v);
}

// The attribute controller takes index and data through one port, told apart by a flip-flop. The
// caller resets it with a status read first; otherwise the two writes swap roles.
void attr_write(Machine& m, uint8_t reg, uint8_t v) {
    m.out8(kAttrPort, reg);
    m.out8(kAttrPort, v);
}

// Luminance weights in percent, with 50 added so that the division rounds. The weights sum to 100,
// so 6-bit input stays 6-bit: pure blue 3Fh gives (693 + 50) / 100 = 7.
uint8_t grey_of(const uint8_t* rgb) {
    return uint8_t((30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2] + 50) / 100);
}

// The 64 colours of the EGA's palette (bits 0-2 blue, green, red at 2/3, bits 3-5 at 1/3), or the
// 200-line modes' sixteen with bit 4 as intensity, repeated through the DAC's 256 entries.
std::array<uint8_t, 768> sixty_four_colours(bool rgbi) {
    std::array<uint8_t, 768> d{};
    for (int e = 0; e < 256; ++e) {
        int i = e & 0x3F;
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) {
            // Component 0 is red, so the bit numbers count down: red takes bits 2 and 5, green 1
            // and 4, blue 0 and 3. Entry 14h thus becomes 2Ah, 15h, 00h, which is brown.
            int hi_bit = 2 - c, lo_bit = 5 - c;
            if (rgbi) {
                int v = ((i >> hi_bit) & 1) * 0x2A + ((i >> 4) & 1) * 0x15;
                rgb[c] = uint8_t(v);
            } else {
                rgb[c] = uint8_t(((i >> hi_bit) & 1) * 0x2A + ((i >> lo_bit) & 1) * 0x15);
            }
        }
        // Dark yellow has its green halved. The mask leaves out bits 3 and 5, so 0Eh, 26h and 2Eh
        // change too, while 16h, with the intensity bit, stays yellow.
        if (rgbi && (i & 0x17) == 0x06) rgb[1] = 0x15;  // brown
        std::copy_n(rgb, 3, d.begin() + e * 3);
    }
    return d;
}

// A value-initialised record that finish_mode_set copies over the live one, dropping the cells of
// the previous mode.
const GraphicsText& empty_text() {
    static const GraphicsText none{};
    return none;
}

}  // namespace

// The record lies inside the machine's own BIOS state area, so writing through the reference
// changes machine state directly. Nothing is allocated here, and the cast relies on GraphicsText
// having a plain byte layout.
GraphicsText& graphics_text(Machine& m) {
    return *reinterpret_cast<GraphicsText*>(m.state().area_base(Area::bios) + kGraphicsTextOffset);
}

// Picks a colour table by mode, then sends its 768 bytes through the DAC ports. Modes without an
// entry in graphics_mode_regs, other than 07h, get the 64-colour table in its 2/3 and 1/3 form.
void load_mode_dac(Machine& m, uint8_t mode) {
    const VgaModeRegs* g = graphics_mode_regs(mode);
    std::array<uint8_t, 768> dac;
    if (g && g->kind == PixelKind::packed256) {
        dac = default_dac();
    } else if (mode == 0x07 || mode == 0x0F) {
        // Bit 3 the picture, bit 4 the intensity.
        for (int e = 0; e < 256; ++e) {
            // Palette values 08h, 10h and 18h come out as 2Ah, 15h and 3Fh: normal, dim and
            // bright. These are the values the mono text palette selects.
            uint8_t v = uint8_t(((e >> 3) & 1) * 0x2A + ((e >> 4) & 1) * 0x15);
            dac[size_t(e * 3)] = dac[size_t(e * 3 + 1)] = dac[size_t(e * 3 + 2)] = v;
        }
    } else {
        // The palette's 64 colours, and above them the entries of the 256-colour default.
        dac = sixty_four_colours(g && g->height == 200);
        std::copy(default_dac().begin() + 64 * 3, default_dac().end(), dac.begin() + 64 * 3);
    }
    const bool mono = video_adapter(m).mono_monitor();
    // With the mask at FFh, no bit of a pixel's colour number is lost on the way to the DAC.
    m.out8(kDacMaskPort, 0xFF);
    // The write index advances by itself after three data bytes, so setting it once is enough for
    // the whole table.
    m.out8(kDacWriteIndexPort, 0x00);
    for (int e = 0; e < 256; ++e) {
        const uint8_t* rgb = &dac[size_t(e * 3)];
        // On a mono monitor the same grey goes to red, green and blue, computed from the full
        // triple.
        for (int c = 0; c < 3; ++c) m.out8(kDacDataPort, mono ? grey_of(rgb) : rgb[c]);
    }
}

// The common end of text and graphics mode sets, run after the standard registers are programmed.
// On adapters other than the VGA it changes nothing.
void finish_mode_set(Machine& m, uint8_t mode) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga) return;
    load_mode_dac(m, mode);
    // The extension registers exist only with a chip. Zeroing paging and bank undoes a window that
    // a program left elsewhere.
    if (vga.chip() != VgaChip::none) {
        reg_write(m, kExtIndexPort, kExtPaging, 0x00);
        reg_write(m, kExtIndexPort, kExtBank, 0x00);
    }
    if (VideoBoard* board = m.find_device<VideoBoard>()) {
        // The board's port has the slot number in its top four bits: slot 2 gives 2880h. Reading
        // first preserves the other bits while bit 0 is cleared.
        uint16_t port = uint16_t(board->slot() << 12 | 0x880);
        m.out8(port, uint8_t(m.in8(port) & ~0x01));
    }
    GraphicsText& t = graphics_text(m);
    // Emptied before the new geometry goes in, so characters of the old mode can't be read back. A
    // text mode, having no graphics entry, keeps the empty record.
    t = empty_text();
    if (const VgaModeRegs* g = graphics_mode_regs(mode)) {
        t.cols = g->cols;
        t.rows = g->rows;
        t.pages = g->pages;
    }
}

bool is_graphics_mode(Machine& m, uint8_t mode) {
    const VgaModeRegs* g = graphics_mode_regs(mode);
    if (!g || video_adapter(m).kind() != VideoAdapter::vga) return false;
    // These two modes need the 82C452. With another chip the answer is false, and set_video_mode
    // then refuses the number as a text mode too.
    if (mode == 0x72 || mode == 0x79) return video_adapter(m).chip() == VgaChip::ct452;
    return true;
}

// Bit 7 of al asks for the picture to be kept. The mode is checked before any port or data area
// write, so a refusal leaves the machine as it was.
bool set_graphics_mode(Machine& m, uint8_t al) {
    const uint8_t mode = al & 0x7F;
    if (!is_graphics_mode(m, mode)) return false;
    const VgaModeRegs& g = *graphics_mode_regs(mode);
    Vga& vga = video_adapter(m);
    BiosDataArea& b = bda(m);
    const bool keep = (al & 0x80) != 0;

    // Written first because it selects both the dot clock and the CRTC's port address, which the
    // CRTC writes below depend on.
    m.out8(kMiscWritePort, g.misc);
    reg_write(m, kSeqIndexPort, kSeqReset, 0x01);  // synchronous reset while the clock changes
    for (uint8_t i = 1; i < 5; ++i) reg_write(m, kSeqIndexPort, i, g.seq[i]);
    reg_write(m, kSeqIndexPort, kSeqReset, 0x03);
    const uint16_t crtc = (g.misc & kMiscColourIo) ? kColourCrtcPort : kMonoCrtcPort;
    reg_write(m, crtc, kCrtcRetraceEnd,
              uint8_t(g.crtc[kCrtcRetraceEnd] & ~kCrtcProtect));  // unlock 00h-07h first
    // Registers 00h-07h go in while unlocked. The table's value for 11h follows later in the same
    // loop and may lock them again.
    for (uint8_t i = 0; i < 25; ++i) reg_write(m, crtc, i, g.crtc[i]);
    for (uint8_t i = 0; i < 9; ++i) reg_write(m, kGcIndexPort, i, g.gc[i]);
    // This read puts the attribute flip-flop in its index state, as attr_write needs.
    m.in8(uint16_t(crtc + kStatus1Offset));
    for (uint8_t i = 0; i < 21; ++i) attr_write(m, i, g.attr[i]);
    // Indexes written without this bit cut the display off from the palette, so the picture would
    // stay blank without this last write.
    m.out8(kAttrPort, kAttrPaletteSource);

    b.video_mode = mode;
    b.video_cols = g.cols;
    b.video_page_size = g.page_size;
    b.video_page_start = 0;
    for (int p = 0; p < 8; ++p) b.cursor_pos[p] = 0;
    b.active_page = 0;
    b.crtc_port = crtc;
    b.rows_minus_one = uint8_t(g.rows - 1);
    b.char_height = g.char_height;
    // Bit 7 records whether the memory was kept; the other option bits survive the mode set.
    b.video_options = uint8_t((b.video_options & 0x7F) | (keep ? 0x80 : 0x00));
    // Modes 04h and 06h get the values that the CGA's mode control table holds for them.
    b.crt_mode_set = mode == 0x04 ? 0x2A : mode == 0x06 ? 0x1E : 0x29;
    b.crt_palette = 0x30;
    finish_mode_set(m, mode);
    // The planes are cleared last, and not at all when the caller asked to keep them.
    if (!keep) vga.clear_planes();
    return true;
}

namespace {

// For the packed 256-colour kind the address is an offset from the start of the picture, which
// banked turns into a memory address. For the other kinds it already includes the mode's base.
struct PixelAt {
    uint32_t address;
    uint8_t bit;  // planar: the pixel's bit; cga4: the shift of its two bits
};

uint32_t page_offset(Machine& m, const VgaModeRegs& g, int page) {
    (void)m;
    return uint32_t(page) * g.page_size;
}

// Turns a pixel position into a byte and a bit. Coordinates aren't checked here, so the callers
// keep them on the screen.
PixelAt locate(Machine& m, const VgaModeRegs& g, int page, int x, int y) {
    switch (g.kind) {
        case PixelKind::cga4:
            // Odd lines lie 2000h above even ones, with 80 bytes per line and four pixels per
            // byte. Pixel (319, 199) gives 2000h + 99 * 80 + 79 = 3F3Fh with shift 0; the leftmost
            // pixel of a byte has shift 6.
            return {g.memory + uint32_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4),
                    uint8_t((3 - (x & 3)) * 2)};
        case PixelKind::packed256:
            return {uint32_t(y) * g.width + uint32_t(x), 0};
        case PixelKind::planar:
            break;
    }
    const uint32_t row_bytes = g.width / 8;
    // Mode 06h is handled as planar but keeps the CGA's interleaved lines and ignores the page.
    // Elsewhere lines are consecutive: pixel (320, 240) of mode 12h is at 240 * 80 + 40 = 19240.
    uint32_t at = g.mode == 0x06 ? uint32_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8)
                                 : page_offset(m, g, page) + uint32_t(y) * row_bytes + uint32_t(x / 8);
    return {g.memory + at, uint8_t(0x80 >> (x & 7))};
}

// The 640 x 480 256-colour mode reaches its 300 KB through the extensions' 64 KB bank.
uint32_t banked(Machine& m, const VgaModeRegs& g, uint32_t linear, uint8_t* saved_0b, uint8_t* saved_10) {
    if (g.mode != 0x79) return g.memory + linear;
    m.out8(kExtIndexPort, kExtPaging);
    *saved_0b = m.in8(kExtDataPort);
    // The old values are saved before bit 0 turns the extended paging on, so unbank can put back
    // what the program had.
    m.out8(kExtDataPort, uint8_t(*saved_0b | 0x01));
    m.out8(kExtIndexPort, kExtBank);
    *saved_10 = m.in8(kExtDataPort);
    // The bank counts in steps of 16 KB, hence four per 64 KB. The last pixel, 4AFFFh, takes bank
    // 10h and offset AFFFh.
    m.out8(kExtDataPort, uint8_t((linear >> 16) * 4));
    return g.memory + (linear & 0xFFFF);
}

// Must follow the access made through banked, with the same mode and saved values; otherwise the
// program would find its window moved.
void unbank(Machine& m, const VgaModeRegs& g, uint8_t saved_0b, uint8_t saved_10) {
    if (g.mode != 0x79) return;
    reg_write(m, kExtIndexPort, kExtBank, saved_10);
    reg_write(m, kExtIndexPort, kExtPaging, saved_0b);
}

// Planar writes through write mode 2: the bit mask picks the pixels, XOR when colour bit 7 is set.
void planar_write(Machine& m, uint32_t address, uint8_t bits, uint8_t colour, bool xor_mode) {
    reg_write(m, kGcIndexPort, kGcMode, 0x02);
    // 18h selects XOR with the latches; 00h writes the colour unchanged.
    reg_write(m, kGcIndexPort, kGcDataRotate, xor_mode ? 0x18 : 0x00);
    reg_write(m, kGcIndexPort, kGcBitMask, bits);
    (void)m.mem().read8(address);
    // The read just before loaded the latches. Pixels outside the bit mask are written back from
    // them, so without it the neighbours would be overwritten with stale data.
    m.mem().write8(address, colour);
    // Back to full mask, no function and write mode 0, so later plain writes by the CPU aren't
    // filtered.
    reg_write(m, kGcIndexPort, kGcBitMask, 0xFF);
    reg_write(m, kGcIndexPort, kGcDataRotate, 0x00);
    reg_write(m, kGcIndexPort, kGcMode, 0x00);
}

// Null in a text mode, which is how the drawing functions know to do nothing.
const VgaModeRegs* current_graphics(Machine& m) {
    uint8_t mode = bda(m).video_mode;
    return is_graphics_mode(m, mode) ? graphics_mode_regs(mode) : nullptr;
}

}  // namespace

// Positions off the screen are ignored. Colour bit 7 means XOR, except in the 256-colour modes,
// where it belongs to the colour.
void put_pixel(Machine& m, int page, int x, int y, uint8_t colour) {
    const VgaModeRegs* g = current_graphics(m);
    if (!g || x < 0 || y < 0 || x >= g->width || y >= g->height) return;
    const bool xor_mode = (colour & 0x80) != 0;
    PixelAt p = locate(m, *g, page, x, y);
    switch (g->kind) {
        case PixelKind::packed256: {
            uint8_t s0 = 0, s1 = 0;
            uint32_t a = banked(m, *g, p.address, &s0, &s1);
            m.mem().write8(a, colour);
            unbank(m, *g, s0, s1);
            break;
        }
        case PixelKind::cga4: {
            uint8_t old = m.mem().read8(p.address);
            uint8_t bits = uint8_t((colour & 3) << p.bit);
            // Pixel 1 with colour 2 has shift 4: bits 30h are cleared and 20h goes in. With XOR,
            // drawing the same colour twice restores the old pixel.
            uint8_t v = xor_mode ? uint8_t(old ^ bits) : uint8_t((old & ~(3 << p.bit)) | bits);
            m.mem().write8(p.address, v);
            break;
        }
        case PixelKind::planar:
            // The mask strips the XOR bit and relies on a power-of-two colour count: 8Ch with 16
            // colours becomes 0Ch.
            planar_write(m, p.address, p.bit, uint8_t(colour & (g->colours - 1)), xor_mode);
            break;
    }
}

uint8_t get_pixel(Machine& m, int page, int x, int y) {
    const VgaModeRegs* g = current_graphics(m);
    if (!g || x < 0 || y < 0 || x >= g->width || y >= g->height) return 0;
    PixelAt p = locate(m, *g, page, x, y);
    switch (g->kind) {
        case PixelKind::packed256: {
            uint8_t s0 = 0, s1 = 0;
            uint32_t a = banked(m, *g, p.address, &s0, &s1);
            uint8_t v = m.mem().read8(a);
            unbank(m, *g, s0, s1);
            return v;
        }
        case PixelKind::cga4:
            return uint8_t((m.mem().read8(p.address) >> p.bit) & 3);
        case PixelKind::planar:
            break;
    }
    uint8_t v = 0;
    for (uint8_t plane = 0; plane < 4; ++plane) {
        // A plain read returns one plane at a time, so four reads collect the pixel's four colour
        // bits, plane 0 lowest.
        reg_write(m, kGcIndexPort, kGcReadMap, plane);
        if (m.mem().read8(p.address) & p.bit) v |= uint8_t(1 << plane);
    }
    reg_write(m, kGcIndexPort, kGcReadMap, 0x00);
    // In a mode with fewer colours than the planes can hold, the surplus plane bits are dropped.
    return uint8_t(v & (g->colours - 1));
}

namespace {

// The glyph rows of a character at the mode's character height, from the console fonts (the 8x8
// ones through the ROM's copy).
std::array<uint8_t, 16> glyph(int height, uint8_t ch) {
    // Keyed by height and shared across calls. An empty optional marks a font that failed to load,
    // so it isn't tried again and its characters come out blank.
    static std::map<int, std::optional<screen::CellFont>> fonts;
    std::array<uint8_t, 16> rows{};
    auto [it, fresh] = fonts.try_emplace(height);
    if (fresh) {
        try {
            it->second.emplace(screen::load_cell_font(height));
        } catch (const screen::FontError&) {
        }
    }
    if (!it->second) return rows;
    auto g = it->second->glyph_for(screen::cp437_to_unicode(ch));
    if (!g) return rows;
    // Stops at the shortest of cell height, buffer and glyph; rows beyond that stay blank.
    for (int r = 0; r < height && r < 16 && size_t(r) < g->size(); ++r) rows[size_t(r)] = (*g)[size_t(r)];
    return rows;
}

// Draws one cell and records it for the read-back. The glyph buffer has 16 rows, so the mode's
// character height must not exceed 16.
void draw_char(Machine& m, const VgaModeRegs& g, int page, int row, int col, uint8_t ch, uint8_t colour) {
    const int h = g.char_height;
    std::array<uint8_t, 16> bits = glyph(h, ch);
    const bool xor_mode = (colour & 0x80) != 0;
    const int x0 = col * 8, y0 = row * h;
    for (int r = 0; r < h; ++r) {
        const uint8_t line = bits[size_t(r)];
        if (g.kind == PixelKind::planar) {
            // A cell starts on a byte boundary, so one byte address covers a whole glyph row.
            PixelAt p = locate(m, g, page, x0, y0 + r);
            const uint8_t c = uint8_t(colour & (g.colours - 1));
            if (xor_mode) {
                planar_write(m, p.address, line, c, true);
            } else {
                // Ink and background are two writes with complementary masks: a row of 18h sets
                // those bits to the colour, then E7h to 0. XOR needs just the ink write, as its
                // background stays.
                planar_write(m, p.address, line, c, false);
                planar_write(m, p.address, uint8_t(~line), 0, false);
            }
            continue;
        }
        for (int x = 0; x < 8; ++x) {
            bool on = (line & (0x80 >> x)) != 0;
            if (g.kind == PixelKind::packed256) {
                if (on || !xor_mode) put_pixel(m, page, x0 + x, y0 + r, on ? colour : 0);
            } else if (xor_mode) {
                // Bit 7 is put back after the masking, because put_pixel looks there for XOR.
                if (on) put_pixel(m, page, x0 + x, y0 + r, uint8_t(0x80 | (colour & 3)));
            } else {
                put_pixel(m, page, x0 + x, y0 + r, on ? uint8_t(colour & 3) : 0);
            }
        }
    }
    GraphicsText& t = graphics_text(m);
    // Cells run by page, then row, then column. In mode 12h, page 0, row 2, column 4 is cell 164,
    // so its character is byte 328 and its colour byte 329.
    int cell = (page * t.rows + row) * t.cols + col;
    // A cell outside the record is still drawn but not kept.
    if (cell >= 0 && cell < kGraphicsTextCells && row < t.rows && col < t.cols) {
        t.cells[cell * 2] = ch;
        t.cells[cell * 2 + 1] = colour;
    }
}

}  // namespace

// Writes from the page's cursor without moving it. Text wraps at the right edge and stops after
// the last row, whatever count remains.
void graphics_write_cells(Machine& m, int page, uint8_t ch, uint8_t colour, int count) {
    const VgaModeRegs* g = current_graphics(m);
    if (!g) return;
    page &= 7;
    uint16_t pos = bda(m).cursor_pos[page];
    int row = pos >> 8, col = pos & 0xFF;
    for (int i = 0; i < count && row < g->rows; ++i) {
        draw_char(m, *g, page, row, col, ch, colour);
        if (++col >= g->cols) {
            col = 0;
            ++row;
        }
    }
}

// Writes on the active page and moves its cursor. Control codes move the cursor without drawing or
// recording a cell, and the bell returns before the cursor is stored.
void graphics_teletype(Machine& m, uint8_t ch, uint8_t colour) {
    const VgaModeRegs* g = current_graphics(m);
    if (!g) return;
    BiosDataArea& b = bda(m);
    const int page = b.active_page;
    int row = b.cursor_pos[page] >> 8, col = b.cursor_pos[page] & 0xFF;
    switch (ch) {
        case 0x07:
            beep(m);
            return;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A:
            ++row;
            break;
        case 0x0D:
            col = 0;
            break;
        default:
            draw_char(m, *g, page, row, col, ch, colour);
            if (++col >= g->cols) {
                col = 0;
                ++row;
            }
            break;
    }
    // The last row stays the last: graphics pages do not scroll here.
    if (row >= g->rows) row = g->rows - 1;
    b.cursor_pos[page] = uint16_t(row << 8 | col);
}

// A page the mode doesn't have is refused before anything changes.
bool set_graphics_page(Machine& m, uint8_t page) {
    const VgaModeRegs* g = current_graphics(m);
    if (!g || page >= g->pages) return false;
    BiosDataArea& b = bda(m);
    b.active_page = page;
    b.video_page_start = uint16_t(page * g->page_size);
    uint16_t start = b.video_page_start;
    // The start address goes out high byte first: page 3 of mode 0Dh is 3 * 2000h = 6000h, so 60h
    // and then 00h.
    crtc_write(m, 0x0C, uint8_t(start >> 8));
    crtc_write(m, 0x0D, uint8_t(start));
    return true;
}

const VgaModeRegs* graphics_mode_now(Machine& m) {
    return current_graphics(m);
}

}  // namespace pcsim
