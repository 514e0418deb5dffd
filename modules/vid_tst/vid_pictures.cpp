// The operator-judged pictures besides the standard modes: the extended modes, the character sets,
// the attributes, the colour ramps, the checkerboard and the globe, the direct-access blocks.

#include <cstring>
#include <string>

#include "console/clcmos.hpp"
#include "console/clcolor.hpp"
#include "console/clvideo.hpp"
#include "graphics/gfx.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

using pcsim::inb;
using pcsim::outb;

namespace {

// Puts test pictures on the display and turns a judgement of each into a result, nonzero for a
// pass and 0 for a failure. A test saves the screen, draws, collects a verdict, and restores the
// screen before reporting an error, so the message does not land on the test picture. Helpers that
// run several pictures also return a negative value when the reply to an error report was to stop,
// and their callers then skip what is left. Hardware state changed for a picture, such as DAC
// entries, board control bits, port 0x92 and the text scan lines, is shared by all the tests, so
// the test that changes it also undoes it.
constexpr uint16_t kTimedList = 4000, kTimedPicture = 2000;

// An operator screen's list: the timed form, or with the interactive tail appended.
struct msg_list {
    // Nothing checks this bound. An interactive list adds four tail entries and the end marker,
    // which leaves room for at most 11 timed entries; the longest list here has 6 and so fills 11
    // of the 16 slots.
    int16_t items[16];
};

msg_list make_list(std::initializer_list<int16_t> timed, bool interactive, int16_t last_tail = kVmPressShow) {
    msg_list l{};
    int n = 0;
    for (int16_t v : timed) l.items[n++] = v;
    if (interactive) {
        for (int16_t v : {int16_t(kVmCorrect), int16_t(kVmIncorrect), int16_t(kVmEmpty), last_tail})
            l.items[n++] = v;
    }
    // The end marker goes after whatever was appended, so both forms of the list are terminated.
    l.items[n] = kVidListEnd;
    return l;
}

// The instruction screen: waits for Enter in an interactive run, else stays 4 s.
void instructions(std::initializer_list<int16_t> timed, int16_t last_tail = kVmPressShow) {
    const bool interactive = vid().cfg.interactive != 0;
    // The list lives on this stack frame and is passed on by pointer, so it has to stay in scope
    // until the wait or pause returns.
    msg_list l = make_list(timed, interactive, last_tail);
    if (interactive)
        vid_list_wait(l.items);
    else
        vid_list_pause(l.items, kTimedList);
}

bool mono() {
    return cl_mono_monitor() != 0;
}

// Sizes and steps are in pixels. The steps exceed the block size, which leaves a gap between
// neighbours; ring and centre are insets from the block's edge, with ring the smaller.
struct block_layout {
    int count, per_row, width, height, hstep, vstep, ring, centre;
    void (*fill)(int, int, int, int, uint8_t);
};

// Paints each block as three nested fills: a frame in colour 15, a black ring, then a centre whose
// colour is the block's own number. The black ring keeps the centre distinct even in block 15,
// where centre and frame share a colour. With kBankedBlocks, block 17 is column 1, row 1: left 40,
// top 30, right 74, bottom 55, and its centre runs from 45,35 to 69,50 in colour 17.
void draw_blocks(const block_layout& b) {
    for (int n = 0; n < b.count; ++n) {
        int left = (n % b.per_row) * b.hstep, top = (n / b.per_row) * b.vstep;
        int right = left + b.width, bottom = top + b.height;
        b.fill(left, top, right, bottom, 0x0F);
        b.fill(left + b.ring, top + b.ring, right - b.ring, bottom - b.ring, 0x00);
        b.fill(left + b.centre, top + b.centre, right - b.centre, bottom - b.centre, uint8_t(n));
    }
}

// Each layout has to stay inside its mode's picture. Here block 15 starts at 753,567 and ends at
// 984,746, within 1024x768; the last banked block ends at 634,475 and the last flat one at
// 1020,765.
const block_layout kPlanarBlocks{16, 4, 231, 179, 251, 189, 3, 9, vid_planar_fill};
const block_layout kBankedBlocks{256, 16, 34, 25, 40, 30, 1, 5, vid_banked_fill};
const block_layout kFlatBlocks{256, 16, 60, 45, 64, 48, 2, 5, vid_flat_fill};

uint16_t board_control_port() {
    return uint16_t(vid().cfg.board_base + 0x880);
}

// The CMOS byte is read only when the video board is configured, because the test short-circuits.
bool board_bit2_wanted() {
    return vid().cfg.video_board && (cl_cmos_get(0x34) & 0x04);
}

// --- Extended modes -------------------------------------------------------------------------------

void vid_xmode_draw(int a) {
    vid_screen_off();
    vid_flat_on();
    if (a == 0) {
        cl_vmode_put(0x72);
        if (board_bit2_wanted()) {
            // Sets bit 2 and keeps the other control bits. The board_bit2 flag records that this
            // was done, so that vid_xmode_run knows to clear the bit again.
            outb(board_control_port(), uint8_t(inb(board_control_port()) | 0x04));
            vid().cfg.board_bit2 = 1;
        }
        vid_planar_setup();
        draw_blocks(kPlanarBlocks);
    } else {
        vid_ct_mode_set(0x79);
        // Blocks 248 to 255 are drawn in the DAC entries of the same numbers, so those entries
        // must be loaded for their centres to show the intended colours.
        vid_dac_top_load(0x79);
        draw_blocks(kBankedBlocks);
    }
}

// Returns 1 for a pass, 0 for a failure after which testing goes on, and -1 for a failure after
// which the operator stopped. Since go_on can become 0 only where result is already 0, the final
// expression yields no other negative value.
int vid_xmode_run(int a) {
    const int number = a == 0 ? 72 : 79;
    const int16_t lines = mono() ? kVmBlocksGray : kVmBlocksColour;
    int result = 1, go_on = 1;
    if (a == 0)
        instructions({kVmTitle, kVmXmodeTest, kVm1024, kVmEmpty, kVm16Blocks, lines});
    else
        instructions({kVmTitle, kVmXmodeTest, kVm640x480, kVmEmpty, kVm256Blocks, lines});
    vid_xmode_draw(a);
    if (!vid_judge(kTimedPicture)) {
        result = 0;
        vid_screen_restore();
        go_on = tm_report_error(tm_format(vid_msg_text(kVmXmodeError), number).c_str(), 12, 1);
    }
    // The cleanup runs after a pass and a failure alike, and mirrors what vid_xmode_draw set up
    // for the same value of a.
    if (a == 1) vid_dac_top_clear();
    if (a == 0 && vid().cfg.board_bit2) {
        outb(board_control_port(), uint8_t(inb(board_control_port()) & 0xFB));
        vid().cfg.board_bit2 = 0;
    }
    vid_flat_off();
    return go_on ? result : -result - 1;  // below 0: the operator stopped
}

// --- Character sets -------------------------------------------------------------------------------

void vid_font_screen(int set, uint8_t mode) {
    vid_mode_set(mode);
    cl_border(0x07);
    cl_str_ctr(tm_format(vid_msg_text(kVmCharSet), set + 1).c_str(), 0x07, 2);
    int row = 5, col = 8;
    // Columns 8 to 70 in steps of 2 hold 32 characters a row, so the 255 codes take eight rows, 5
    // to 19, the last one short by one. Code 0xFF is not drawn.
    for (int c = 0x00; c <= 0xFE; ++c) {
        cl_char_attr_put(uint8_t(c), 0x07, row, col);
        col += 2;
        if (col > 70) {
            col = 8;
            row += 2;
        }
    }
    if (vid().cfg.interactive) {
        // The prompts are placed from the bottom because the modes differ in row count; with 25
        // rows they fall on 21 and 22, below the last character row.
        const int rows = cl_vrows_get();
        cl_str_ctr(vid_msg_text(kVmCorrect), 0x07, rows - 4);
        cl_str_ctr(vid_msg_text(kVmIncorrect), 0x07, rows - 3);
    }
}

// Selects the scan line count for text modes through the video BIOS: AL 0 is 200 lines, 1 is 350
// and 2 is 400. The BIOS applies it at the next mode set, so call this before setting the mode.
void scan_lines(uint8_t al) {
    pcsim::Regs r;
    r.set_ah(0x12);
    r.set_bl(0x30);
    r.set_al(al);
    pcsim::intr(0x10, r);
}

// --- Colour ramps ---------------------------------------------------------------------------------

void vid_ramp_dac_load() {
    // The DAC index advances by itself after three data writes, so one index write covers the
    // whole run. Entries 0 to 63 become the red ramp, 64 to 127 green and 128 to 191 blue; entry
    // 74, for example, gets 0, 10, 0.
    outb(0x3C8, 0x00);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 64; ++i) {
            for (int k = 0; k < 3; ++k) outb(0x3C9, k == c ? uint8_t(i) : 0);
        }
    }
    // Entry 255 is made full white for the separators between the stripes.
    outb(0x3C8, 0xFF);
    for (int k = 0; k < 3; ++k) outb(0x3C9, 0x3F);
}

// Draws 64 vertical stripes, one per step of the ramp that starts at DAC entry base. A stripe is
// three pixels of colour with a white pixel on either side, so 64 times 5 fills the 320-pixel line
// exactly and off needs no adjustment between lines. The total of 64000 bytes still fits the
// 16-bit offset.
void vid_stripes_draw(int base) {
    vid_mode_set(0x13);
    vid_ramp_dac_load();
    uint16_t off = 0;
    for (int line = 0; line < 200; ++line) {
        for (int s = 0; s < 64; ++s) {
            pcsim::pokeb({0xA000, off++}, 0xFF);
            for (int k = 0; k < 3; ++k) pcsim::pokeb({0xA000, off++}, uint8_t(base + s));
            pcsim::pokeb({0xA000, off++}, 0xFF);
        }
    }
}

// --- Patterns -------------------------------------------------------------------------------------

int vid_checkerboard() {
    // Returns 1 for a pass, 0 for a failure and -1 when the operator stops after the error.
    instructions({kVmTitle, kVmPatternTest, kVmEmpty, kVmChecker1, kVmChecker2});
    vid_mode_set(0x12);
    uint16_t off = 0;
    // One byte covers eight pixels, so 60 bands of 8 lines by 80 bytes give 8x8 squares over
    // 640x480. A square is white when its column and band are both even or both odd. A 0xFF byte
    // gives colour 15 because a mode 12h set leaves all four planes enabled for writing.
    for (int band = 0; band < 60; ++band) {
        for (int line = 0; line < 8; ++line) {
            for (int c = 0; c < 80; ++c) {
                bool white = (c % 2 == 0) == (band % 2 == 0);
                pcsim::pokeb({0xA000, off++}, white ? 0xFF : 0x00);
            }
        }
    }
    if (vid_judge(kTimedPicture)) return 1;
    vid_screen_restore();
    return tm_report_error(vid_msg_text(kVmCheckerError), 16, 1) ? 0 : -1;
}

int vid_globe() {
    static constexpr struct {
        // The aspect is the globe's width as a percentage of its height, chosen per mode because
        // pixels are not equally square in each.
        int16_t mode;
        int width, height, aspect;
    } kGlobes[] = {{0x10, 640, 350, 136}, {0x12, 640, 480, 98}, {0x13, 320, 200, 118}};
    instructions({kVmTitle, kVmPatternTest, kVmEmpty, kVmGlobe1, kVmGlobe2}, kVmPressShowAll);
    int result = 1;
    for (const auto& g : kGlobes) {
        std::string name = tm_format(vid_msg_text(kVmGraphicsMode), g.width, g.height);
        const int q = g.height / 4, top = q, bottom = 3 * q;
        // Multiplies before dividing to keep precision in integers. At 640x480, q is 120, side is
        // 240 * 98 / 100 = 235 and half is 117, so the globe spans 203 to 437 across and 120 to
        // 360 down.
        const int side = (2 * q * g.aspect) / 100, half = side / 2;
        const int left = g.width / 2 - half, right = g.width / 2 + half;
        gfx_mode_set(g.mode);
        cl_str_ctr(name.c_str(), 0x07, 0);
        gfx_color(15);
        gfx_rectangle(kGfxBorder, left - 1, top - 1, right + 1, bottom + 1);
        gfx_color(7);
        gfx_ellipse(kGfxFill, left, top, right, bottom);
        gfx_color(15);
        // One step is a ninth of the globe's size, cut to a whole pixel. At 640x480 both steps are
        // 26, so the narrowest ellipse, at k = 4, still runs from 307 to 333 and does not
        // collapse.
        const int dx = int((right - left) / 18.0 * 2.0), dy = int((bottom - top) / 18.0 * 2.0);
        const int mx = (left + right) / 2, my = (top + bottom) / 2;
        // Narrowing ellipses of full height form the meridians; the next loop flattens them at
        // full width for the parallels. At k = 0 both trace the globe's outline.
        for (int k = 0; k <= 4; ++k) {
            int l = left + k * dx, r = right - k * dx;
            gfx_arc(l, top, r, bottom, mx, top, mx, bottom);  // left half, top to bottom
            gfx_arc(l, top, r, bottom, mx, bottom, mx, top);  // right half
        }
        for (int k = 0; k <= 4; ++k) {
            int t = top + k * dy, b = bottom - k * dy;
            gfx_arc(left, t, right, b, right, my, left, my);  // upper half, right to left
            gfx_arc(left, t, right, b, left, my, right, my);  // lower half
        }
        if (vid_judge(kTimedPicture)) continue;
        result = 0;
        vid_screen_restore();
        if (!tm_report_error(vid_msg_text(kVmGlobeError), 17, 1)) return -1;
    }
    return result;
}

// --- Direct access --------------------------------------------------------------------------------

void vid_dam_clear() {
    vid_flat_fill(0, 0, 1023, 767, 0);
}

void vid_dam_setup() {
    vid_ct_mode_set(0x72);
    // An extension register is written as a pair, its index to 0x3D6 and then its value to 0x3D7,
    // so the two writes must stay together and in this order.
    outb(0x3D6, 0x02);
    outb(0x3D7, 0x03);
    outb(uint16_t(vid().cfg.board_base + 0x884), 0x00);
    outb(0x3D6, 0x7F);
    outb(0x3D7, 0x02);
    outb(board_control_port(), 0x05);
}

void vid_dam_draw() {
    vid_screen_off();
    cl_vmode_put(0x13);
    vid_flat_on();
    vid_screen_off();
    vid_dam_setup();
    // The blocks do not cover the gaps between them, so old memory contents would show there
    // without this clear.
    vid_dam_clear();
    // 0xFF is neither of the modes vid_dac_top_load treats as packed, so this selects its kDirect
    // table.
    vid_dac_top_load(0xFF);
    draw_blocks(kFlatBlocks);
}

}  // namespace

int vid_xmode_test() {
    vid_screen_save();
    int result = 1;
    for (int a = 0; a < 2; ++a) {
        int r = vid_xmode_run(a);
        // A failed mode still lets the next one run; only a negative result ends the loop.
        if (r <= 0) result = 0;
        if (r < 0) break;
    }
    vid_screen_restore();
    return result;
}

int vid_font_test() {
    static constexpr struct {
        int8_t scan_lines;  // AH=12h BL=30h's AL, or -1 for none
        uint8_t mode;
    } kSets[] = {{-1, 0x0E}, {-1, 0x10}, {-1, 0x11}, {0x01, 0x07}, {0x02, 0x03}};
    vid_screen_save();
    // The scan lines the text modes had, put back before the screen is restored.
    const uint8_t flags = pcsim::peekb({0x40, 0x89});
    int result = 1;
    for (int set = 0; set < 5; ++set) {
        // Has to come before vid_font_screen, whose mode set is what brings the new line count
        // into effect.
        if (kSets[set].scan_lines >= 0) scan_lines(uint8_t(kSets[set].scan_lines));
        vid_font_screen(set, kSets[set].mode);
        if (vid_judge(kTimedPicture)) continue;
        result = 0;
        vid_screen_restore();
        if (!tm_report_error(vid_msg_text(kVmFontError), 13, 1)) break;
    }
    // In the BIOS flags byte bit 7 means 200 lines and bit 4 means 400, with neither meaning 350.
    // A byte of 0x10 thus gives AL 2.
    scan_lines((flags & 0x80) ? 0x00 : (flags & 0x10) ? 0x02 : 0x01);
    vid_screen_restore();
    return result;
}

int vid_attribute_test() {
    // The order matters: a count of 7 drops the last four entries, which are the underlined
    // attributes of mode 7. A new entry that should show in both cases belongs before them.
    static constexpr struct {
        int msg;
        uint8_t attr;
    } kAttrs[] = {{57, 0x07}, {58, 0x0F}, {59, 0x87}, {60, 0x8F}, {61, 0x70}, {63, 0xF0},
                  {69, 0x00}, {65, 0x01}, {66, 0x09}, {67, 0x81}, {68, 0x89}};
    vid_screen_save();
    vid_mode_set(0x07);
    cl_border(0x07);
    const int count = board_bit2_wanted() ? 7 : 11;
    cl_str_ctr(vid_msg_text(kVmAttrTest), 0x07, 2);
    const int cols = cl_vcolumns_get(), rows = cl_vrows_get();
    int row = 5;
    for (int i = 0; i < count; ++i, ++row) {
        const char* phrase = vid_msg_text(kAttrs[i].msg);
        const int len = int(std::strlen(phrase));
        // 38 is the longest phrase that fits beside its sample on 80 columns: the label then
        // covers columns 1 to 38, the colon is at 39 and the sample covers 41 to 78. A longer
        // phrase takes two rows, with the sample ending at column 78 of the second, hence the
        // extra row increment.
        if (len <= 38) {
            cl_str_attr_put(phrase, 0x07, row, cols / 2 - 2 - (len - 1));
            cl_char_attr_put(':', 0x07, row, cols / 2 - 1);
            cl_str_attr_put(phrase, kAttrs[i].attr, row, cols / 2 + 1);
        } else {
            cl_str_attr_put(phrase, 0x07, row, 1);
            cl_char_attr_put(':', 0x07, row, 1 + len);
            cl_str_attr_put(phrase, kAttrs[i].attr, ++row, cols - 2 - (len - 1));
        }
    }
    cl_str_ctr(vid_msg_text(kVmAttrHint), 0x07, rows - 5);
    int verdict;
    if (vid().cfg.interactive) {
        vid_prompt_lines(0x07);
        verdict = vid_verdict();
    } else {
        cl_delay(4000);
        verdict = 1;
    }
    vid_screen_restore();
    // The reply is ignored because no further picture follows in this test.
    if (!verdict) tm_report_error(vid_msg_text(kVmAttrError), 14, 1);
    return verdict;
}

int vid_color_test() {
    vid_screen_save();
    int result = 1;
    if (mono()) {
        instructions({kVmTitle, kVmColourTest, kVmEmpty, kVmStripes, kVmStripesGray});
        // A monochrome VGA monitor takes its picture from the green signal, so the green ramp at
        // entry 64 is the one that shows as greys.
        vid_stripes_draw(64);
        result = vid_judge(kTimedPicture);
        vid_screen_restore();
        if (!result) tm_report_error(vid_msg_text(kVmColourError), 15, 1);
        return result;
    }
    static constexpr int16_t kShade[3] = {kVmStripesRed, kVmStripesGreen, kVmStripesBlue};
    for (int c = 0; c < 3; ++c) {
        instructions({kVmTitle, kVmColourTest, kVmEmpty, kVmStripesRgb, kShade[c]});
        // Picks the ramp by its first DAC entry: 0 for red, 64 for green, 128 for blue.
        vid_stripes_draw(64 * c);
        if (vid_judge(kTimedPicture)) continue;
        result = 0;
        vid_screen_restore();
        if (!tm_report_error(vid_msg_text(kVmColourError), 15, 1)) break;
    }
    vid_screen_restore();
    return result;
}

int vid_pattern_test() {
    vid_screen_save();
    int result = 1;
    int r = vid_checkerboard();
    if (r <= 0) result = 0;
    // A failed checkerboard (0) still leads on to the globe; -1 skips it.
    if (r >= 0) {
        r = vid_globe();
        if (r <= 0) result = 0;
    }
    vid_screen_restore();
    return result;
}

int vid_dam_test() {
    vid_screen_save();
    // Bit 1 of port 0x92 is the A20 gate. While it is off, address bit 20 is held at zero and
    // accesses above 1 MB can land in the wrong place. The old value is kept so that the bit can
    // be put back.
    const uint8_t port92 = inb(0x92);
    outb(0x92, uint8_t(port92 | 0x02));
    const int16_t tail = mono() ? kVmBlocksGray : kVmBlocksColour;
    instructions({kVmTitle, kVmDamTest, kVm1024, kVmEmpty, kVm256Blocks, tail});
    vid_dam_draw();
    int result = vid_judge(kTimedPicture);
    // Memory is cleared before flat access and A20 are switched back, since the clear uses the
    // same flat fill as the drawing.
    vid_dam_clear();
    vid_dac_top_clear();
    vid_flat_off();
    // Restores only the A20 bit and takes the other bits from the port as it reads now, so changes
    // made to them meanwhile survive.
    outb(0x92, uint8_t((inb(0x92) & ~0x02) | (port92 & 0x02)));
    vid_screen_restore();
    if (!result) tm_report_error(vid_msg_text(kVmDamError), 18, 1);
    return result;
}

// Loads DAC entries 248 to 255 from one of two tables, chosen by mode. For 0x13 and 0x79 the k256
// values are multiplied by 4, so entry 250 gets 0x90, 0x04, 0x08; for other modes kDirect is
// written as it stands, giving 0x78, 0x14, 0x18.
void vid_dac_top_load(uint8_t mode) {
    static constexpr uint8_t k256[8][3] = {{0x20, 0x01, 0x02}, {0x22, 0x01, 0x02}, {0x24, 0x01, 0x02},
                                           {0x26, 0x01, 0x02}, {0x28, 0x01, 0x02}, {0x2A, 0x01, 0x02},
                                           {0x2C, 0x01, 0x02}, {0x2E, 0x01, 0x02}};
    static constexpr uint8_t kDirect[8][3] = {{0x50, 0x1C, 0x20}, {0x60, 0x18, 0x1C}, {0x78, 0x14, 0x18},
                                              {0x90, 0x10, 0x10}, {0xA8, 0x08, 0x08}, {0xC0, 0x04, 0x04},
                                              {0xD8, 0x02, 0x02}, {0xF0, 0x01, 0x01}};
    const bool packed = mode == 0x13 || mode == 0x79;
    for (int k = 0; k < 8; ++k) {
        outb(0x3C8, uint8_t(248 + k));
        for (int c = 0; c < 3; ++c) outb(0x3C9, packed ? uint8_t(k256[k][c] * 4) : kDirect[k][c]);
    }
}

// Sets the eight entries that vid_dac_top_load fills to black; it does not bring back their
// earlier contents.
void vid_dac_top_clear() {
    for (int e = 248; e <= 255; ++e) {
        outb(0x3C8, uint8_t(e));
        for (int c = 0; c < 3; ++c) outb(0x3C9, 0);
    }
}
