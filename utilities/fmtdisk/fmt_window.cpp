/*
 * Draws framed windows, menus and a number field on a text screen and reads the keys that drive
 * them. fmt_win_open saves the cells it will cover, paints a frame and returns a handle; the other
 * window calls turn that handle back into a slot through slot_of and draw nothing if it is not
 * open. One static stack holds the slots, the handles and the monochrome switch, so windows have
 * to be closed in the reverse order of opening, and fmt_colour_init has to run before colours are
 * asked for.
 */
#include "utilities/fmtdisk/fmt_window.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/clvideo.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

struct WinSlot {
    int row = 0, col = 0, width = 0, height = 0, style = 0;
    uint8_t attr = 0;
    uint16_t save = 0;  // segment of the saved cells
    int effect = 0;
    bool used = false;
};

constexpr int kSlots = 200;
// One row per style, in the order fmt_win_open uses it: top left, top right, bottom left and
// bottom right corner, then top edge, bottom edge, left side and right side.
constexpr uint8_t kFrames[6][8] = {
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},
    {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDF, 0xDB, 0xDB}, {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}};

// next_free is the slot and counter the handle that the next open takes. A close sets next_free to
// its own slot and counts one handle back, which fits only the newest window: with 1 and 2 open,
// closing 1 first would make the next open take handle 2 again and cut off the window still using
// it.
struct WindowStack {
    std::array<WinSlot, kSlots> slots;
    std::array<int, kSlots + 1> handle_slot{};  // slot index + 1 per handle, 0 none
    int next_free = 0;
    int counter = 1;
    bool mono = false;
};

WindowStack& stack() {
    static WindowStack s;
    return s;
}

// Null for handle 0, a handle out of range and a closed window, so callers need just this one
// check.
WinSlot* slot_of(int handle) {
    WindowStack& s = stack();
    if (handle <= 0 || handle > kSlots) return nullptr;
    int i = s.handle_slot[size_t(handle)] - 1;
    if (i < 0 || i >= kSlots || !s.slots[size_t(i)].used) return nullptr;
    return &s.slots[size_t(i)];
}

void put_cell(int row, int col, uint8_t ch, uint8_t attr) {
    cl_char_attr_put(ch, attr, row, col);
}

// Text longer than the width less 4 starts at the left margin and is not cut. In a window 40 wide
// at column 20, ten characters start at 35 when centred and at 48 on the right.
int text_column(const WinSlot& w, int align, int length) {
    if (length > w.width - 4) return w.col + 2;
    switch (align) {
        case kCentre:
            return w.col + w.width / 2 - length / 2;
        case kRight:
            return w.col + w.width - length - 2;
        default:
            return w.col + 2;
    }
}

bool is_blank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20 || ch == 0xDB;
}

// Paints the item from its column on, up to and including its first trailing blank.
void paint_item(const WinSlot& w, int row, uint8_t attr) {
    bool prev_blank = false;
    for (int c = w.col + 3; c < w.col + w.width - 1; ++c) {
        uint8_t ch = 0, old = 0;
        cl_char_attr_get(row, c, &ch, &old);
        bool blank = is_blank(ch);
        // One blank may separate words, two in a row end the item. A menu text with a double blank
        // inside would be highlighted only up to there.
        if (blank && prev_blank) break;
        put_cell(row, c, ch, attr);
        prev_blank = blank;
    }
}

void dos_key(uint16_t ax, uint8_t* out) {
    pcsim::Regs r;
    r.set_ax(ax);
    pcsim::intr(0x21, r);
    *out = r.al();
}

}  // namespace

void fmt_colour_init() {
    // Bit 04h of the BIOS data byte at 0040:0089 selects the monochrome attributes; until this has
    // run, colour is assumed.
    stack().mono = (pcsim::peekb({0x40, 0x89}) & 0x04) != 0;
}

uint8_t fmt_colour(int kind) {
    static constexpr uint8_t kColour[3] = {0x17, 0x0E, 0x47};
    static constexpr uint8_t kMono[3] = {0x70, 0x70, 0x07};
    // An unknown kind is treated as 0, which also keeps the index inside both arrays.
    if (kind < 0 || kind > 2) kind = 0;
    return stack().mono ? kMono[kind] : kColour[kind];
}

// Returns 0 with screen and stack unchanged when no slot or handle is left, the window cannot hold
// its four corners, or memory runs out. That is why the block is claimed before the slot.
int fmt_win_open(int row, int col, int width, int height, int style, uint8_t attr, int effect) {
    WindowStack& s = stack();
    if (s.next_free >= kSlots || s.counter > kSlots || width < 2 || height < 2) return 0;
    // Two bytes a cell, character and attribute: 25 rows of 80 take 4000 bytes.
    dc::Allocation block = dc::allocate(dc::paragraphs_for(size_t(width) * size_t(height) * 2));
    if (!block.ok()) return 0;
    WinSlot& w = s.slots[size_t(s.next_free)];
    w = {row, col, width, height, style < 0 || style > 5 ? 0 : style, attr, block.segment, effect, true};
    int handle = s.counter++;
    s.handle_slot[size_t(handle)] = s.next_free + 1;
    ++s.next_free;

    // The old cells must be read before the frame goes over them. fmt_win_close writes them back
    // in the same row-by-row order.
    uint16_t off = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c, off = uint16_t(off + 2)) {
            uint8_t ch = 0, a = 0;
            cl_char_attr_get(row + r, col + c, &ch, &a);
            pcsim::pokeb({w.save, off}, ch);
            pcsim::pokeb({w.save, uint16_t(off + 1)}, a);
        }
    }
    const uint8_t* f = kFrames[w.style];
    fmt_cursor_off();
    put_cell(row, col, f[0], attr);
    for (int c = 1; c < width - 1; ++c) put_cell(row, col + c, f[4], attr);
    put_cell(row, col + width - 1, f[1], attr);
    int bottom = row + height - 1;
    put_cell(bottom, col, f[2], attr);
    for (int c = 1; c < width - 1; ++c) put_cell(bottom, col + c, f[5], attr);
    put_cell(bottom, col + width - 1, f[3], attr);
    for (int r = row + 1; r < bottom; ++r) {
        put_cell(r, col, f[6], attr);
        for (int c = col + 1; c < col + width - 1; ++c) put_cell(r, c, ' ', attr);
        put_cell(r, col + width - 1, f[7], attr);
    }
    fmt_cursor_on();
    return handle;
}

void fmt_win_close(int handle) {
    WindowStack& s = stack();
    WinSlot* w = slot_of(handle);
    if (!w) return;
    fmt_cursor_off();
    uint16_t off = 0;
    for (int r = 0; r < w->height; ++r) {
        for (int c = 0; c < w->width; ++c, off = uint16_t(off + 2)) {
            put_cell(w->row + r, w->col + c, pcsim::peekb({w->save, off}),
                     pcsim::peekb({w->save, uint16_t(off + 1)}));
        }
    }
    fmt_cursor_on();
    (void)dc::free_block(w->save);
    w->used = false;
    s.next_free = int(w - s.slots.data());
    s.handle_slot[size_t(handle)] = 0;
    if (s.counter > 1) --s.counter;
}

void fmt_win_text(int handle, int where, int align, const char* text) {
    WinSlot* w = slot_of(handle);
    if (!w || !text) return;
    // Either choice is a row of the frame itself, so the text replaces part of the border.
    int row = where == kBottom ? w->row + w->height - 1 : w->row;
    fmt_put_at(row, text_column(*w, align, int(std::strlen(text))), text);
}

void fmt_win_line(int handle, int align, const char* text, int offset) {
    WinSlot* w = slot_of(handle);
    if (!w || !text) return;
    fmt_put_at(w->row + offset, text_column(*w, align, int(std::strlen(text))), text);
}

// The offset counts upward: 0 is the bottom frame row, 1 the last line inside.
void fmt_win_line_bottom(int handle, int align, const char* text, int offset) {
    WinSlot* w = slot_of(handle);
    if (!w || !text) return;
    fmt_put_at(w->row + w->height - 1 - offset, text_column(*w, align, int(std::strlen(text))), text);
}

// Returns the row after the last one written, or 0 when the handle is not open. A null or empty
// string ends the list, so an empty line has to be passed as a blank.
int fmt_win_lines(int handle, const std::vector<const char*>& lines) {
    WinSlot* w = slot_of(handle);
    if (!w) return 0;
    int row = w->row + 2;
    for (const char* line : lines) {
        if (!line || !*line || row > w->row + w->height - 2) break;
        // Six columns are kept free, so a window 40 wide shows up to 34 characters. The max stops
        // a narrow window's negative room from turning into a huge size_t.
        std::string cut(line, std::min<size_t>(std::strlen(line), size_t(std::max(w->width - 6, 0))));
        fmt_put_at(row, w->col + 3, cut);
        ++row;
    }
    return row;
}

void fmt_win_clear(int handle) {
    WinSlot* w = slot_of(handle);
    if (!w) return;
    fmt_cursor_off();
    for (int r = w->row + 1; r <= w->row + w->height - 2; ++r)
        for (int c = w->col + 1; c < w->col + w->width - 1; ++c) put_cell(r, c, ' ', w->attr);
    fmt_cursor_on();
}

// last is the highest index, not the number of items. F1 returns the current index just as Enter
// does and sets *help to 1; nothing here clears it, so the caller must set it to 0 beforehand to
// tell the two apart.
int fmt_menu_select(int handle, int current, int last, int* help, const std::vector<const char*>& items) {
    WinSlot* w = slot_of(handle);
    if (!w) return kMenuEsc;
    int shown = 0;
    for (const char* item : items) {
        int row = w->row + 4 + shown;
        if (!item || !*item || shown > last || row > w->row + w->height - 2) break;
        std::string cut(item, std::min<size_t>(std::strlen(item), size_t(std::max(w->width - 6, 0))));
        fmt_put_at(row, w->col + 3, cut);
        ++shown;
    }
    // An index out of range ends the call with the items drawn but no bar shown and no key read.
    if (current > last || current < 0) return last;
    const bool mono = stack().mono;
    uint8_t bar = 0x70, plain = mono ? 0x07 : 0x17;
    // In a window already drawn in 70h the usual bar would not stand out, so the two attributes
    // change places.
    if (w->attr == 0x70) std::swap(bar, plain);
    fmt_cursor_off();
    paint_item(*w, w->row + 4 + current, bar);
    for (;;) {
        uint8_t key = fmt_key_flush_get();
        // DOS delivers a special key as 0 followed by its scan code. The second read must not
        // flush, or it could lose that code. 50h is then Down, 48h Up and 3Bh F1.
        if (key == 0) key = fmt_key_get();
        int next = current;
        if (key == 0x50 || key == 0x20) {
            next = current >= last ? 0 : current + 1;
        } else if (key == 0x48 || key == 0x08) {
            next = current <= 0 ? last : current - 1;
        } else if (key >= '1' && key <= '9') {
            // A digit only moves the bar; Enter still has to choose. With last = 4, keys 1 to 5
            // are taken and 6 beeps.
            if (key - '1' > last) {
                fmt_beep();
                continue;
            }
            next = key - '1';
        } else if (key == 0x0D) {
            fmt_cursor_on();
            return current;
        } else if (key == 0x1B) {
            fmt_cursor_on();
            return kMenuEsc;
        } else if (key == 0x3B) {
            fmt_cursor_on();
            if (help) *help = 1;
            return current;
        } else {
            fmt_beep();
            continue;
        }
        if (next != current) {
            paint_item(*w, w->row + 4 + current, plain);
            paint_item(*w, w->row + 4 + next, bar);
            current = next;
        }
    }
}

// Inside, -1 stands for an empty field. It is also the result of Esc and of an empty Enter, so a
// caller that allows both cannot tell them apart.
int fmt_num_field(int row, int col, int min, int max, int start, bool esc_allowed, bool empty_enter_allowed) {
    int width = 0;
    // One column per digit of max: 1023 gives four, and 42 then stands right-aligned behind two
    // blanks.
    for (int v = max; v > 0 && width < 10; v /= 10) ++width;
    int value = (start < min || start > max) ? -1 : start;
    const uint8_t attr = stack().mono ? 0x70 : 0x17;
    bool first = true;
    for (;;) {
        std::string digits = value < 0 ? std::string() : std::to_string(value);
        std::string shown =
            "[" + std::string(size_t(std::max(0, width - int(digits.size()))), ' ') + digits + "]";
        fmt_str_put(row, col, attr, shown.c_str());
        fmt_cursor_put(row, col + width);
        fmt_cursor_on();
        uint8_t key = fmt_key_flush_get();
        // The first key decides about the start value: Enter accepts it, while another key empties
        // the field and is then handled as usual, so typing 7 over 42 gives 7.
        if (first) {
            first = false;
            if (key == 0x0D) {
                if (value >= 0) return value;
                if (empty_enter_allowed) return -1;
            }
            value = -1;
        }
        // Dividing by ten drops the last digit, 42 to 4; a single digit leaves the field empty.
        if (key == 0x08) {
            if (value < 0)
                fmt_beep();
            else
                value = value >= 10 ? value / 10 : -1;
        } else if (key == 0x0D) {
            // The minimum is tested on Enter only, since a number on its way to 100 passes through
            // 1 and 10.
            if (value < 0) {
                if (empty_enter_allowed) return -1;
                fmt_beep();
            } else if (value >= min) {
                return value;
            } else {
                value = -1;
                fmt_beep();
            }
        } else if (key == 0x1B) {
            if (esc_allowed) return -1;
            value = -1;
            fmt_beep();
        } else if (key >= '0' && key <= '9') {
            // The maximum is tested at each digit. With max 1023, 102 followed by 4 would make
            // 1024, so the field is emptied with a beep.
            long next = long(value < 0 ? 0 : value) * 10 + (key - '0');
            if (next > max || next > 32767) {
                value = -1;
                fmt_beep();
            } else {
                value = int(next);
            }
        } else {
            fmt_beep();
        }
    }
}

uint8_t fmt_key_flush_get() {
    uint8_t k = 0;
    // DOS function 0Ch empties the keyboard buffer and then runs input function 07h, so keys typed
    // ahead cannot answer a prompt.
    dos_key(0x0C07, &k);
    return k;
}

uint8_t fmt_key_get() {
    uint8_t k = 0;
    // Function 07h alone waits for a key without echo and keeps the buffer, as the second byte of
    // a special key requires.
    dos_key(0x0700, &k);
    return k;
}

// Returns at once when no key is waiting. A waiting key is used up even when it is not Esc.
bool fmt_esc_pressed() {
    if (!dc::input_waiting()) return false;
    return fmt_key_get() == 0x1B;
}

bool fmt_enter_or_esc() {
    for (;;) {
        uint8_t k = fmt_key_flush_get();
        if (k == 0x0D) return true;
        if (k == 0x1B) return false;
        // Takes the scan code of a special key so that it is not read as the next answer.
        if (k == 0) fmt_key_get();
        fmt_beep();
    }
}

void fmt_beep() {
    dc::put_char('\a');
}

void fmt_cursor_off() {
    cl_curs_off();
}

void fmt_cursor_on() {
    cl_curs_on();
}

void fmt_cursor_put(int row, int col) {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_bh(0);
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(col));
    pcsim::intr(0x10, r);
}

void fmt_screen_clear() {
    pcsim::Regs r;
    // BIOS function 06h with a count of 0 blanks the whole area, here from row 0, column 0 to row
    // 24, column 79. It does not move the cursor.
    r.set_ax(0x0600);
    r.set_bh(0x07);
    r.set_cx(0x0000);
    r.set_dx(0x184F);
    pcsim::intr(0x10, r);
}

// Null text draws nothing. Nothing is cut at a window's edge, so the caller must keep the text
// short enough.
void fmt_str_put(int row, int col, uint8_t attr, const char* text) {
    for (int i = 0; text && text[i]; ++i) put_cell(row, col + i, uint8_t(text[i]), attr);
}

// Takes no attribute, unlike fmt_str_put, and writes at the cursor, which is why the cursor is
// placed first.
void fmt_put_at(int row, int col, const std::string& text) {
    fmt_cursor_put(row, col);
    dc::put_text(text);
}

}  // namespace fmt
