// INT 10h mode set, character height and cursor shape: the BIOS data area's video fields and the
// adapter's registers, programmed through their ports.

#include <algorithm>
#include <span>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace vga;

// VGA CRTC registers 00h-18h of the 80- and 40-column text modes (400 scan lines).
constexpr uint8_t kVgaCrtc80[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// Register 01h is 27h, 40 columns less one, and the row offset 14h is half that of 80 columns.
// Registers 09h, 12h and 14h are adjusted to font and mode while being written.
constexpr uint8_t kVgaCrtc40[25] = {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// EGA CRTC registers of the 350-line text modes.
constexpr uint8_t kEgaCrtc80[25] = {0x5B, 0x4F, 0x53, 0x37, 0x51, 0x5B, 0x6C, 0x1F, 0x00,
                                    0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                    0x5D, 0x28, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
// 6845 registers 00h-0Fh of the CGA (40 and 80 columns) and the MDA.
constexpr uint8_t k6845Cga40[16] = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                    0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
// Differs from the 40-column table in the horizontal registers 00h-02h alone; the vertical timing
// is the same.
constexpr uint8_t k6845Cga80[16] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                    0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t k6845Mda[16] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                  0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};
// The CGA's and MDA's mode control values of modes 0-7 (also kept in 0040:0065).
constexpr uint8_t kModeControl[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};

// Maps the 16 text colours to entries of the 64-colour DAC table. Colour 6 uses 14h, two thirds
// red and one third green, to get brown instead of dark yellow.
constexpr uint8_t kColourPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Values 08h, 10h and 18h are the normal, dim and bright entries that load_mode_dac sets up for
// mode 7.
constexpr uint8_t kMonoPalette[16] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                      0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};

bool ega_or_vga(VideoAdapter k) {
    return k == VideoAdapter::vga || k == VideoAdapter::ega;
}

// Scan lines of the text picture: 0040:0089 bits 7 and 4 on the VGA, 350 on the EGA and MDA.
int text_scan_lines(Machine& m) {
    switch (video_adapter(m).kind()) {
        case VideoAdapter::vga: {
            uint8_t f = bda(m).video_flags;
            // Bit 7 is tested first, so 200 lines wins whatever bit 4 says.
            if (f & 0x80) return 200;
            return (f & 0x10) ? 400 : 350;
        }
        case VideoAdapter::cga:
            return 200;
        default:
            return 350;
    }
}

// The EGA takes mode 7 on a mono monitor alone and the colour modes on a colour one, while the VGA
// takes both. Graphics modes have been dealt with before this check.
bool mode_allowed(const Vga& vga, uint8_t mode) {
    if (!is_text_mode(mode)) return false;
    switch (vga.kind()) {
        case VideoAdapter::vga:
            return true;
        case VideoAdapter::ega:
            return (mode == 7) == vga.mono_monitor();
        case VideoAdapter::cga:
            return mode != 7;
        case VideoAdapter::mda:
            return mode == 7;
    }
    return false;
}

// Rounds up to a multiple of 256 bytes: 80 x 25 needs 4000 and takes 4096, 80 x 28 needs 4480 and
// takes 4608.
uint16_t page_size_of(int cols, int rows) {
    return uint16_t(((cols * rows * 2) + 0xFF) & ~0xFF);
}

// A CRTC register: index and value in one word access, as the adapter takes them.
void crtc_pair(Machine& m, uint16_t index_port, uint8_t reg, uint8_t value) {
    m.out16(index_port, uint16_t(reg | value << 8));
}

// Needs the flip-flop in its index state on entry and leaves it there, so calls can follow each
// other after one status read.
void attr_write(Machine& m, uint8_t reg, uint8_t v) {
    m.out8(kAttrPort, reg);
    m.out8(kAttrPort, v);
}

// Programs the whole adapter for a text mode. Misc output comes first because it decides where the
// CRTC answers; the last write turns the display back on.
void program_vga_ega(Machine& m, uint8_t mode, int char_height, int scan_lines) {
    Vga& vga = video_adapter(m);
    const bool vga_kind = vga.kind() == VideoAdapter::vga;
    const bool mono = mode == 7;
    // Mode 7 counts as wide, having 80 columns.
    const bool wide = mode >= 2;
    // Misc output: I/O address select, RAM enable, clock, sync polarities (the VGA's vertical size).
    uint8_t misc = mono ? 0x02 : 0x03;
    if (vga_kind) {
        misc |= 0x04;                             // 28 MHz dot clock (9-dot characters)
        misc |= scan_lines == 350 ? 0x80 : 0x40;  // 350 or 400 lines
        misc |= 0x20;
    } else {
        misc |= 0x04 | 0xA0;
    }
    m.out8(kMiscWritePort, misc);

    static constexpr uint8_t kSeq[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
    for (uint8_t i = 0; i < 5; ++i) {
        m.out8(kSeqIndexPort, i);
        // Bit 3 of the clocking register halves the dot clock, which makes the 40-column modes.
        m.out8(kSeqDataPort, i == kSeqClocking ? uint8_t(wide ? 0x00 : 0x08) : kSeq[i]);
    }

    const uint8_t* crtc = vga_kind ? (wide ? kVgaCrtc80 : kVgaCrtc40) : kEgaCrtc80;
    uint16_t port = vga.crtc_port();
    crtc_pair(m, port, kCrtcRetraceEnd, 0x0E);  // unlock registers 0-7
    for (uint8_t i = 0; i < 25; ++i) {
        uint8_t v = crtc[i];
        // The top three bits carry other settings and stay. A 14-line font makes 4Fh into 4Dh.
        if (i == 0x09) v = uint8_t((v & 0xE0) | (char_height - 1));
        // This register takes only the low eight bits: 399 is 18Fh and gives 8Fh, 349 is 15Dh and
        // gives 5Dh. The ninth bit is in register 07h, and both heights need it set.
        if (i == 0x12) v = uint8_t(scan_lines - 1);
        // Places the mono underline on the last line of the character cell.
        if (i == 0x14 && mono) v = uint8_t(char_height - 1);
        // The EGA's CRTC writes stop at 17h.
        if (!vga_kind && i >= 0x18) continue;
        crtc_pair(m, port, i, v);
    }

    static constexpr uint8_t kGc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
    for (uint8_t i = 0; i < 9; ++i) {
        m.out8(kGcIndexPort, i);
        // The value also places the text window: 0Ah at B0000h for mono, 0Eh at B8000h for colour,
        // in step with text_memory.
        m.out8(kGcDataPort, i == kGcMisc ? uint8_t(mono ? 0x0A : 0x0E) : kGc[i]);
    }

    m.in8(uint16_t(port + kStatus1Offset));  // attribute flip-flop to index
    const uint8_t* pal = mono ? kMonoPalette : kColourPalette;
    for (uint8_t i = 0; i < 16; ++i) attr_write(m, i, pal[i]);
    attr_write(m, kAttrModeControl, mono ? 0x0E : 0x0C);  // text, line graphics, blink
    attr_write(m, 0x11, 0x00);
    attr_write(m, 0x12, 0x0F);
    // With 9-dot characters, a panning value of 8 means no shift.
    attr_write(m, 0x13, vga_kind ? 0x08 : 0x00);
    if (vga_kind) attr_write(m, 0x14, 0x00);
    m.out8(kAttrPort, kAttrPaletteSource);  // the display shows again
}

// Serves the CGA and MDA. The mode indexes an eight-entry table, so it must have passed
// mode_allowed.
void program_6845(Machine& m, uint8_t mode) {
    Vga& vga = video_adapter(m);
    const uint8_t* regs = vga.kind() == VideoAdapter::mda ? k6845Mda : (mode >= 2 ? k6845Cga80 : k6845Cga40);
    uint16_t port = vga.crtc_port();
    m.out8(uint16_t(port + kModeControlOffset),
           uint8_t(kModeControl[mode] & ~kModeVideoOn));  // off while programming
    for (uint8_t i = 0; i < 16; ++i) crtc_pair(m, port, i, regs[i]);
    if (vga.kind() == VideoAdapter::cga) m.out8(kCgaColourPort, 0x30);
    // The final write carries the video enable bit, so the picture returns once the timing is
    // complete.
    m.out8(uint16_t(port + kModeControlOffset), kModeControl[mode]);
}

int scale_line(int line, int height) {
    return line < 4 ? line * height / 8 : line + height - 9;
}

}  // namespace

bool is_text_mode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

uint32_t text_memory(uint8_t mode) {
    return mode == 7 ? 0xB0000 : 0xB8000;
}

// The CGA's 16 KB holds four pages of 4096 bytes or eight of 2048.
int text_pages(Machine& m, uint8_t mode) {
    switch (video_adapter(m).kind()) {
        case VideoAdapter::mda:
            return 1;
        case VideoAdapter::cga:
            return mode >= 2 ? 4 : 8;
        default:
            return 8;
    }
}

uint32_t text_memory_size(Machine& m, uint8_t mode) {
    switch (video_adapter(m).kind()) {
        case VideoAdapter::mda:
            return 0x1000;
        case VideoAdapter::cga:
            return 0x4000;
        default:
            return 0x8000;
    }
    (void)mode;
}

// The mode set stores a row count for the EGA and VGA alone, so the other adapters get the fixed
// 25.
int text_rows(Machine& m) {
    if (!ega_or_vga(video_adapter(m).kind())) return 25;
    return bda(m).rows_minus_one + 1;
}

int text_cols(Machine& m) {
    return text_cols(bda(m));
}

// A zero column count in the data area becomes 1, so callers never see a row without cells.
int text_cols(const BiosDataArea& b) {
    return std::max<int>(1, b.video_cols);
}

uint32_t cell_address(Machine& m, int page, int row, int col) {
    return cell_address(bda(m), page, row, col);
}

// Two bytes per cell. In mode 3, page 1, row 2, column 3 gives B8000h + 1000h + 163 * 2 = B9146h.
uint32_t cell_address(const BiosDataArea& b, int page, int row, int col) {
    return text_memory(b.video_mode) + uint32_t(page) * b.video_page_size +
           uint32_t((row * text_cols(b) + col) * 2);
}

// Takes the port from the data area, so the mode set must store crtc_port before using this.
void crtc_write(Machine& m, uint8_t reg, uint8_t value) {
    crtc_pair(m, bda(m).crtc_port, reg, value);
}

// Translates the stored cursor type into the CRTC's lines and must run again when the type or the
// character height changes.
void program_cursor_lines(Machine& m) {
    BiosDataArea& b = bda(m);
    uint8_t start = uint8_t(b.cursor_type >> 8), end = uint8_t(b.cursor_type);
    // Start line bits 6-5 equal to 01 ask for a hidden cursor, whatever the line numbers.
    if ((start & 0x60) == 0x20) {
        crtc_write(m, kCrtcCursorStart, kCursorOff);
        crtc_write(m, kCrtcCursorEnd, 0x00);
        return;
    }
    int s = start & 0x1F, e = end & 0x1F;
    int h = b.char_height;
    if (ega_or_vga(video_adapter(m).kind()) && !(b.video_options & 0x01) && h > 8 && s <= 7 && e <= 7) {
        s = scale_line(s, h);
        e = scale_line(e, h);
    }
    crtc_write(m, kCrtcCursorStart, uint8_t(s));
    crtc_write(m, kCrtcCursorEnd, uint8_t(e));
}

void set_cursor_type(Machine& m, uint16_t cx) {
    // Stored as given, before scaling, so a later font change can scale the original value again.
    bda(m).cursor_type = cx;
    program_cursor_lines(m);
}

namespace {
void program_cursor_location(Machine& m, const BiosDataArea& b) {
    uint16_t pos = b.cursor_pos[b.active_page & 7];
    // The CRTC counts cells, not bytes, so the page start is halved: page 1 at 1000h with row 2,
    // column 3 gives 800h + 163 = 8A3h.
    uint16_t loc = uint16_t(b.video_page_start / 2 + (pos >> 8) * text_cols(b) + (pos & 0xFF));
    crtc_pair(m, b.crtc_port, kCrtcCursorHigh, uint8_t(loc >> 8));
    crtc_pair(m, b.crtc_port, kCrtcCursorLow, uint8_t(loc));
}
}  // namespace

void program_cursor_location(Machine& m) {
    program_cursor_location(m, bda(m));
}

void set_cursor_position(Machine& m, int page, int row, int col) {
    set_cursor_position(m, bda(m), page, row, col);
}

void set_cursor_position(Machine& m, BiosDataArea& b, int page, int row, int col) {
    b.cursor_pos[page & 7] = uint16_t((row & 0xFF) << 8 | (col & 0xFF));
    // The other pages just have their position remembered; moving the visible cursor for them
    // would put it on the wrong page.
    if ((page & 7) == b.active_page) program_cursor_location(m, b);
}

// Graphics modes branch off first. For text, the mode is checked before anything changes, then the
// data area is filled, the adapter programmed and the memory blanked.
bool set_video_mode(Machine& m, uint8_t al) {
    Vga& vga = video_adapter(m);
    const uint8_t mode = al & 0x7F;
    if (is_graphics_mode(m, mode)) return set_graphics_mode(m, al);
    // Bit 7 counts on the EGA and VGA; on the CGA and MDA the memory is cleared regardless.
    const bool keep = (al & 0x80) != 0 && ega_or_vga(vga.kind());
    if (!mode_allowed(vga, mode)) return false;
    BiosDataArea& b = bda(m);
    const bool mono = mode == 7;
    const int cols = mode >= 2 ? 80 : 40;
    int height = 8;
    int lines = 200;
    switch (vga.kind()) {
        case VideoAdapter::vga:
            lines = text_scan_lines(m);
            if (lines == 200) lines = 400;  // text always takes 350 or 400 lines
            height = lines == 350 ? 14 : 16;
            break;
        case VideoAdapter::ega:
        case VideoAdapter::mda:
            lines = 350;
            height = 14;
            break;
        case VideoAdapter::cga:
            break;
    }
    const int rows = 25;

    // These fields must precede the cursor and start address writes below, which read the port,
    // page, columns and character height from here.
    b.video_mode = mode;
    b.video_cols = uint16_t(cols);
    b.video_page_size = page_size_of(cols, rows);
    b.video_page_start = 0;
    for (int p = 0; p < 8; ++p) b.cursor_pos[p] = 0;
    b.active_page = 0;
    b.crtc_port = mono ? kMonoCrtcPort : kColourCrtcPort;
    b.crt_mode_set = kModeControl[mode];
    b.crt_palette = mono ? 0x3F : 0x30;
    // Equipment bits 5-4 name the display: 30h for mono, 20h for 80-column colour.
    b.equipment = uint16_t((b.equipment & ~0x30) | (mono ? 0x30 : 0x20));
    if (ega_or_vga(vga.kind())) {
        b.rows_minus_one = uint8_t(rows - 1);
        b.char_height = uint16_t(height);
        b.video_options = uint8_t((b.video_options & 0x7F) | (keep ? 0x80 : 0x00));
        program_vga_ega(m, mode, height, lines);
    } else {
        program_6845(m, mode);
    }
    b.cursor_type = mono ? 0x0B0C : 0x0607;
    crtc_write(m, kCrtcStartHigh, 0);
    crtc_write(m, kCrtcStartLow, 0);
    // After the character height is stored, as the cursor lines may be scaled to it.
    program_cursor_lines(m);
    program_cursor_location(m);

    // Loads the DAC and empties the graphics character record, so a return from graphics leaves
    // nothing behind for the read-back.
    finish_mode_set(m, mode);
    if (!keep) {
        const uint32_t base = text_memory(mode);
        const uint32_t size = text_memory_size(m, mode);
        // When the range is plain memory it is filled directly. An empty span means that the
        // writes have to go over the bus one at a time; both ways give spaces with attribute 07h.
        if (std::span<uint8_t> cells = m.mem().plain_ram_span(base, size); !cells.empty()) {
            for (uint32_t a = 0; a < size; a += 2) {
                cells[a] = ' ';
                cells[a + 1] = 0x07;
            }
        } else {
            // The low byte, 20h, lands on the even address as the character, and 07h on the odd
            // one as the attribute.
            for (uint32_t a = 0; a < size; a += 2) m.mem().write16(base + a, 0x0720);
        }
    }
    return true;
}

// The low half of al picks the font and bit 4 asks for the CRTC to be reprogrammed. The checks
// come before the first store, so a refused call changes nothing.
bool select_text_font(Machine& m, uint8_t al) {
    Vga& vga = video_adapter(m);
    if (!ega_or_vga(vga.kind())) return false;
    int height;
    switch (al & 0x0F) {
        case 1:
            height = 14;
            break;
        case 2:
            height = 8;
            break;
        case 4:
            if (vga.kind() != VideoAdapter::vga) return false;
            height = 16;
            break;
        default:
            return false;
    }
    // Bits 5-7 have no meaning here and make the call fail.
    if ((al & 0xE0) != 0) return false;
    BiosDataArea& b = bda(m);
    if (!is_text_mode(b.video_mode)) return false;
    // The picture keeps its scan lines; the rows follow from the character height.
    int lines = 350;
    // Read from the adapter rather than the data area, whose scan line choice may already be meant
    // for the next mode set.
    if (vga.kind() == VideoAdapter::vga) lines = (vga.state().misc_output >> 6) == 2 ? 350 : 400;
    // 400 lines give 25, 28 or 50 rows for heights 16, 14 and 8; 350 lines give 25 or 43 for 14
    // and 8. A remainder is dropped.
    int rows = lines / height;
    b.char_height = uint16_t(height);
    b.rows_minus_one = uint8_t(rows - 1);
    b.video_page_size = page_size_of(text_cols(m), rows);
    if (al & 0x10) {
        uint8_t max_scan = uint8_t((vga.crtc(0x09) & 0xE0) | (height - 1));
        crtc_write(m, 0x09, max_scan);
        if (b.video_mode == 7) crtc_write(m, 0x14, uint8_t(height - 1));
        // The display ends with the last whole row: 28 rows of 14 make 392 lines, so 391, or 187h,
        // is written as 87h. The ninth bit in register 07h stays valid.
        crtc_write(m, 0x12, uint8_t(rows * height - 1));
    }
    // The same cursor type falls on other lines in the new cell height.
    program_cursor_lines(m);
    return true;
}

// Changes the data area flags alone, so the picture keeps its height until the next mode set reads
// them through text_scan_lines.
bool select_scan_lines(Machine& m, uint8_t al) {
    if (video_adapter(m).kind() != VideoAdapter::vga || al > 2) return false;
    BiosDataArea& b = bda(m);
    // Indexed by al: 0 for 200 lines, 1 for 350, 2 for 400. Both flag bits are cleared before the
    // new one goes in.
    static constexpr uint8_t kBits[3] = {0x80, 0x00, 0x10};
    b.video_flags = uint8_t((b.video_flags & ~0x90) | kBits[al]);
    return true;
}

// Changes one bit of the attribute mode control and mirrors it in bit 5 of crt_mode_set, so the
// data area agrees with the adapter.
bool set_blink(Machine& m, bool blink) {
    Vga& vga = video_adapter(m);
    if (!ega_or_vga(vga.kind())) return false;
    BiosDataArea& b = bda(m);
    uint8_t mc = uint8_t((vga.state().attr[kAttrModeControl] & ~kAttrBlink) | (blink ? kAttrBlink : 0x00));
    m.in8(uint16_t(vga.crtc_port() + kStatus1Offset));
    attr_write(m, kAttrModeControl, mc);
    // Addressing the mode control register cut the palette off from the display; this restores the
    // picture.
    m.out8(kAttrPort, kAttrPaletteSource);
    b.crt_mode_set = uint8_t((b.crt_mode_set & ~0x20) | (blink ? 0x20 : 0x00));
    return true;
}

}  // namespace pcsim
