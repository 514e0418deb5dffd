// KBD_TST.EXE: the keyboard controller and the keyboard: self tests and commands, the keyboard
// interrupt, every key on an on-screen keyboard, and the typematic rates.
#include "modules/kbd_tst/kbd_tst.hpp"

#include <cstdint>
#include <cstdlib>

#include "apps/testhub/screen_save.hpp"
#include "console/clsound.hpp"
#include "console/clvideo.hpp"
#include "modules/kbd_tst/kbdrefwt.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/mou_tst/kbcwait.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"

namespace {

using pcsim::inb;
using pcsim::outb;

// Reading 64h gives the status: bit 0 says a byte waits at 60h, bit 1 that the controller has not
// yet taken the last byte written.
constexpr uint16_t kData = 0x60, kCommand = 0x64;
// BIOS data byte 0040:0097, whose low three bits hold the state of the keyboard lights.
constexpr pcsim::FarPtr kIndicators{0x40, 0x97};

// Indexes into the language tables. Texts of several lines have a name for the first only; the
// sub-test titles are reached through the numbers in subtests.
enum : int {
    kMsgDevice = 0,
    kMsgKeystrokeTitle = 4,
    kMsgSelfTestError = 7,
    kMsgInterruptError = 8,
    kMsgKeystrokeError = 9,
    kMsgKeystrokeHelp = 10,
    kMsgHandsOff = 14,
    kMsg101 = 15,
    kMsg102 = 16,
    kMsgLayoutHelp = 17,
    kMsgTypematicError = 20,
    kMsgRatesChecked = 23,
    kMsgCharsPerSecond = 24,
    kMsgHoldSpace = 30,
};

// The timer ticks 18.2 times a second, so 37 ticks are about 2.03 seconds: 24 characters a second
// give 48. Two-digit labels start one column further left to line up on the right.
struct Rate {
    uint8_t code;
    const char* label;
    int expected;  // characters in 37 timer ticks
    int column;
};
// The codes are the parameter of keyboard command F3h. The period is (8 + bits 0-2) * 2^(bits 3-4)
// * 4.17 ms: 17h gives 15 * 4 * 4.17 = 250 ms, or 4 a second. Bits 5 and 6 are 0, the shortest
// delay before repeating.
constexpr Rate kRates[] = {
    {0x17, "4", 8, 7}, {0x0F, "8", 16, 7}, {0x0A, "12", 24, 6}, {0x07, "16", 32, 6}, {0x02, "24", 48, 6}};

// command_byte means something only while command_byte_kept is true. irq_flag is volatile because
// the interrupt handler sets it behind the compiler's back.
struct KbdState {
    const char* const* msg = nullptr;
    int16_t mode = 0;
    uint16_t unit = 1;
    bool command_byte_kept = false;
    uint8_t command_byte = 0;
    volatile uint8_t irq_flag = 0;
};

// The interrupt handler and the cleanup hook get no pointer to the state, so they reach it here
// too.
KbdState& st() {
    static KbdState s;
    return s;
}

// Callers cast exchange's -1 to FFh, which is neither value, so a missing reply is not taken for a
// plug.
bool loopback_reply(uint8_t r) {
    return r == 0xFC || r == 0xFD;
}

// Up to 65536 rounds: when the controller is idle (bits 0 and 1 clear) true; a waiting byte is
// read and dropped.
bool kbd_kbc_drain() {
    for (uint32_t i = 0; i < 65536; ++i) {
        kbd_refresh_wait(132);
        uint8_t status = inb(kCommand);
        if (!(status & 0x03)) return true;
        // Reading the byte frees the output buffer, so that a later round can find the controller
        // idle. With only bit 1 set the loop just waits.
        if (status & 0x01) (void)inb(kData);
    }
    return false;
}

// Nonzero when the controller took the byte. The drain drops old bytes first, so what comes next
// is the answer, which the caller has to read.
int kbd_send_data(uint8_t byte) {
    if (!kbd_kbc_drain()) return 0;
    outb(kData, byte);
    return kbc_wait_input_empty();
}

// A byte to the keyboard and its reply; -1 when none came.
int exchange(uint8_t byte) {
    // A timeout here is passed over; a dead controller shows up as the missing reply. Nothing is
    // drained, so a byte already waiting would be taken for the answer.
    kbc_wait_input_empty();
    outb(kData, byte);
    if (!kbc_wait_output_full()) return -1;
    return inb(kData);
}

// Command 60h makes the controller take the next data byte as its command byte. True means both
// were written, not that the second was already taken.
bool write_command_byte(uint8_t value) {
    if (!kbc_wait_input_empty()) return false;
    outb(kCommand, 0x60);
    if (!kbc_wait_input_empty()) return false;
    outb(kData, value);
    return true;
}

// The command byte as found (20h, with the keyboard drained and interrupts off), kept for the
// way out: the self test and the typematic test leave 45h or 65h behind them.
void keep_command_byte() {
    KbdState& s = st();
    uint32_t flags = pcsim::pushf();
    // With interrupts on, the BIOS handler could read the answer to 20h first. popf later restores
    // the caller's own interrupt state instead of simply enabling.
    pcsim::cli();
    kbd_kbc_drain();
    kbc_wait_input_empty();
    outb(kCommand, 0x20);
    // Without an answer the flag stays false, and put_command_byte_back then writes nothing.
    if (kbc_wait_output_full()) {
        s.command_byte = inb(kData);
        s.command_byte_kept = true;
    }
    pcsim::popf(flags);
}

void put_command_byte_back() {
    if (st().command_byte_kept) write_command_byte(st().command_byte);
}

// Sends EDh and then the light bits, reading the answer to each. IRQ 1 is masked so that the BIOS
// does not take those answers; a missing one is passed over. The mask is put back as it was found.
void kbd_led_restore(uint8_t indicators) {
    const uint8_t mask = inb(0x21);
    outb(0x21, uint8_t(mask | 0x02));
    for (uint8_t b : {uint8_t(0xED), uint8_t(indicators & 7)}) {
        kbc_wait_input_empty();
        outb(kData, b);
        if (kbc_wait_output_full()) (void)inb(kData);
    }
    outb(0x21, mask);
}

uint8_t indicators() {
    return uint8_t(pcsim::peekb(kIndicators) & 7);
}

// The reset's completion byte, waited for and dropped with interrupts off.
void drop_completion_byte() {
    // Interrupts stay off on return; the caller turns them on again.
    pcsim::cli();
    if (kbc_wait_output_full()) (void)inb(kData);
}

// EEh is the echo command, which a keyboard answers with the same byte. The timeout of the wait is
// not looked at, since only EEh counts as present.
int kbd_present() {
    pcsim::cli();
    kbd_send_data(0xEE);
    kbc_wait_output_full();
    const uint8_t b = inb(kData);
    pcsim::sti();
    return b == 0xEE;
}

// SELF_TEST's steps; 0 when they pass (or a loop-back plug ends them), else the error code.
int self_test_steps() {
    pcsim::cli();
    kbd_kbc_drain();
    // AAh starts the controller's own test, which answers 55h when it passes.
    outb(kCommand, 0xAA);
    cl_delay(1000);
    // Needed again because cl_delay has enabled interrupts.
    pcsim::cli();
    // The byte is read only if one came: 1 means no answer, 4 a wrong one.
    int code = !kbc_wait_output_full() ? 1 : inb(kData) != 0x55 ? 4 : 0;
    if (code) {
        // Even after a failure a command byte is written, so the keyboard is not left shut off by
        // the controller's test.
        outb(kCommand, 0x60);
        kbc_wait_input_empty();
        outb(kData, 0x45);
        return code;
    }
    outb(kCommand, 0x60);
    if (!kbc_wait_input_empty()) return 2;
    // 45h has the keyboard enabled, its interrupt on (bit 0), the system flag set (bit 2) and
    // translation to the PC scan codes on (bit 6).
    outb(kData, 0x45);
    int reply = exchange(0xFF);
    if (loopback_reply(uint8_t(reply))) return 0;
    if (reply != 0xFA) return 5;
    // The reset is acknowledged with FAh at once, but AAh comes only when the keyboard has
    // finished its own test.
    cl_delay(1000);
    if (!kbc_wait_output_full() || inb(kData) != 0xAA) return 6;
    if (exchange(0xEE) != 0xEE) return 7;
    // Caps Lock, Num Lock and Scroll Lock are lit in turn and then put out, a second each so that
    // they can be seen. Command and value are acknowledged separately, hence codes 8 and 9.
    for (uint8_t v : {uint8_t(0x04), uint8_t(0x02), uint8_t(0x01), uint8_t(0x00)}) {
        if (exchange(0xED) != 0xFA) return 8;
        if (exchange(v) != 0xFA) return 9;
        cl_delay(1000);
    }
    // F4h turns key scanning on, so the keyboard sends keys again after the test.
    if (exchange(0xF4) != 0xFA) return 10;
    return 0;
}

int self_test() {
    const uint8_t a = cl_norm_color_get();
    cl_win* w = cl_win_open(20, 24, 4, 75, a);
    cl_win_str_ctr(w, st().msg[kMsgHandsOff], a, 2);
    const uint8_t kept = indicators();
    // IRQ 1 stays masked while the steps read the controller themselves: the waits of cl_delay
    // enable interrupts, and the BIOS would take the reset's completion byte.
    const uint8_t mask = inb(0x21);
    outb(0x21, uint8_t(mask | 0x02));
    const int code = self_test_steps();
    outb(0x21, mask);
    pcsim::sti();
    // The steps can leave the lights out and 45h in the controller, so both are put back on
    // failure too, before the error is reported.
    kbd_led_restore(kept);
    put_command_byte_back();
    cl_win_close(w);
    if (!code) return kTmSubtestPassed;
    tm_report_error(st().msg[kMsgSelfTestError], uint16_t(code), 0);
    return kTmSubtestFailed;
}

void kbd_irq1_isr(pcsim::Regs&, const pcsim::Chain&) {
    st().irq_flag = 1;
    (void)inb(kData);
    pcsim::cli();
    // 61h ends IRQ 1 specifically at the interrupt controller; without it no further keyboard
    // interrupt would come. The old handler is not called, so the BIOS never sees these bytes.
    outb(0x20, 0x61);
    pcsim::sti();
}

// The keyboard's answers to a reset serve as the source of IRQ 1: the stub must have set the flag
// within the two seconds.
int interrupt_test() {
    KbdState& s = st();
    pcsim::Machine& m = pcsim::machine();
    s.irq_flag = 0;
    const pcsim::FarPtr kept = tm_vector_get(0x09);
    const pcsim::FarPtr stub = m.make_stub(kbd_irq1_isr);
    tm_vector_put(0x09, stub);
    kbc_wait_input_empty();
    outb(kData, 0xFF);
    cl_delay(2000);
    kbd_kbc_drain();
    // The old vector goes back before the stub is freed, or an interrupt in between would jump
    // into released memory.
    tm_vector_put(0x09, kept);
    m.free_stub(stub);
    if (s.irq_flag == 1) return kTmSubtestPassed;
    tm_report_error(s.msg[kMsgInterruptError], 0, 0);
    return kTmSubtestFailed;
}

// Layout menu ---------------------------------------------------------------------------------

struct Glyph {
    int row, column;
    uint8_t ch;
};

void draw_glyphs(std::initializer_list<Glyph> glyphs) {
    for (const Glyph& g : glyphs) cl_char_attr_put(g.ch, 0x07, g.row, g.column);
}

// Both end columns are drawn.
void draw_hline(int row, int from, int to) {
    for (int c = from; c <= to; ++c) cl_char_attr_put(0xC4, 0x07, row, c);
}

// The wide Enter key is drawn in rows 7 to 9 beside the first menu item (row 8), the tall one in
// rows 11 to 15 beside the second (row 13).
void draw_enter_pictures() {
    draw_glyphs({{7, 40, 0xDA}, {7, 41, 0xC4}, {7, 42, 0xC2}, {7, 48, 0xC2}, {7, 49, 0xC4}, {7, 50, 0xBF}});
    draw_hline(7, 43, 47);
    draw_glyphs({{8, 40, 0xB3},
                 {8, 42, 0xB3},
                 {8, 44, 0x11},
                 {8, 45, 0xC4},
                 {8, 46, 0xD9},
                 {8, 48, 0xB3},
                 {8, 50, 0xB3}});
    draw_glyphs({{9, 40, 0xC0}, {9, 41, 0xC4}, {9, 42, 0xC1}, {9, 48, 0xC1}, {9, 49, 0xC4}, {9, 50, 0xD9}});
    draw_hline(9, 43, 47);
    draw_glyphs({{11, 42, 0xDA}, {11, 43, 0xC2}, {11, 47, 0xBF}});
    draw_hline(11, 44, 46);
    draw_glyphs(
        {{12, 42, 0xB3}, {12, 43, 0xB3}, {12, 44, 0x11}, {12, 45, 0xC4}, {12, 46, 0xD9}, {12, 47, 0xB3}});
    draw_glyphs({{13, 42, 0xC0}, {13, 43, 0xB4}, {13, 47, 0xB3}, {14, 43, 0xB3}, {14, 47, 0xB3}});
    draw_glyphs({{15, 43, 0xC0}, {15, 47, 0xD9}});
    draw_hline(15, 44, 46);
}

// Returns 0 for 101 keys and 1 for 102, the layout number that the drawing and the key search
// take.
int kbd_layout_menu() {
    const char* const* msg = st().msg;
    cl_vmode_put(3);
    draw_enter_pictures();
    cl_str_ctr(msg[kMsgLayoutHelp], 0x07, 17);
    cl_str_ctr(msg[kMsgLayoutHelp + 1], 0x07, 18);
    int item = 0;
    for (;;) {
        cl_str_attr_put(msg[kMsg101], item == 0 ? 0x70 : 0x07, 8, 16);
        cl_str_attr_put(msg[kMsg102], item == 1 ? 0x70 : 0x07, 13, 16);
        const int key = cl_kb_get();
        if (key == kKeyEnter) break;
        if (key == kKeyDown || key == kKeyUp) {
            // With two items, up and down both mean the other one.
            item = 1 - item;
        } else {
            cl_beep();
        }
    }
    cl_curs_on();
    return item;
}

// The on-screen keyboard ------------------------------------------------------------------------

// The key's cells, relative to its own: extra cells to the right, or its particular shape.
template <class Fn>
void for_each_cell(const kbd_key& k, int layout, Fn&& fn) {
    const int r = k.row + 5, c = k.column + 6;
    int right = 0;
    // Key 61, for example, gets right = 20 and so covers 21 cells. Keys not named here have one
    // cell.
    switch (k.number) {
        case 16:
        case 58:
        case 60:
        case 62:
        case 64:
            right = 1;
            break;
        case 30:
            right = 2;
            break;
        case 29:
            right = layout == 0 ? 2 : 0;
            break;
        case 15:
        case 99:
            right = 3;
            break;
        case 44:
            right = layout == 0 ? 3 : 0;
            break;
        case 57:
            right = 6;
            break;
        case 61:
            right = 20;
            break;
        case 106:
        case 108:
            for (int i = 0; i < 3; ++i) fn(r + i, c);
            return;
        // Layout 0 has a flat key of five cells. Layout 1 has the tall Enter: two columns by three
        // rows, going up from the key's own row, and a seventh cell at the top left.
        case 43:
            if (layout == 0) {
                for (int i = -3; i <= 1; ++i) fn(r, c + i);
            } else {
                for (int i = 0; i < 3; ++i) {
                    fn(r - i, c);
                    fn(r - i, c + 1);
                }
                fn(r - 2, c - 1);
            }
            return;
        default:
            break;
    }
    for (int i = 0; i <= right; ++i) fn(r, c + i);
}

void draw_key(const kbd_key& k, int layout, uint8_t ch, uint8_t attribute) {
    for_each_cell(k, layout, [&](int row, int column) { cl_char_attr_put(ch, attribute, row, column); });
}

void kbd_draw_keyboard(int layout) {
    const char* const* msg = st().msg;
    cl_vmode_put(3);
    // Solid blocks mark keys not yet pressed; kbd_key_loop replaces them with dots.
    for (const kbd_key& k : kbd_layout) draw_key(k, layout, 0xDB, 0x07);
    cl_str_ctr(msg[kMsgKeystrokeTitle], 0x07, 2);
    for (int i = 0; i < 4; ++i) cl_str_attr_put(msg[kMsgKeystrokeHelp + i], 0x07, 19 + i, 6);
    cl_curs_off();
}

// byte_index 0 searches the plain codes, 1 those that follow E0h. The result points into
// kbd_layout, so two results can be compared as pointers; null means no such key.
const kbd_key* find_key(int byte_index, uint8_t code, int layout) {
    for (const kbd_key& k : kbd_layout) {
        if (k.scan[byte_index] != code) continue;
        // In layout 1 key 29 is passed over for 2Bh, so the search goes on to a later key with the
        // same code.
        if (byte_index == 0 && layout == 1 && code == 0x2B && k.number == 29) continue;
        return &k;
    }
    return nullptr;
}

// Release codes have bit 7 set and so are not in the list. 2Ah and 37h are left to the caller,
// which treats them specially.
bool extended_selects(uint8_t code) {
    switch (code) {
        case 0x1C:
        case 0x1D:
        case 0x35:
        case 0x38:
        case 0x47:
        case 0x48:
        case 0x49:
        case 0x4B:
        case 0x4D:
        case 0x4F:
        case 0x50:
        case 0x51:
        case 0x52:
        case 0x53:
            return true;
        default:
            return false;
    }
}

// Waits without limit. The callers keep IRQ 1 from firing, by the mask or the command byte, or the
// BIOS would take the codes.
uint8_t read_scan_code() {
    while (!(inb(kCommand) & 0x01)) {
    }
    return inb(kData);
}

// The key loop; returns the code of the key before the Enter that ended it (3Bh F1 or 3Ch F2).
uint8_t kbd_key_loop(int layout) {
    const uint8_t mask = inb(0x21);
    outb(0x21, uint8_t(mask | 0x02));
    bool extended = false, pause = false;
    uint8_t last_code = 0;
    const kbd_key* last_key = nullptr;
    uint8_t ended_by = 0;
    for (;;) {
        const uint8_t code = read_scan_code();
        if (code == 0xE0) {
            extended = true;
            continue;
        }
        if (code == 0xE1) {
            pause = true;
            continue;
        }
        // Tested before the prefix is looked at, so the keypad's E0 1C ends the loop too. The
        // release of F1 (BBh) is skipped below without touching last_code: 3B, BB, 1C ends with
        // 3Bh.
        if ((last_code == 0x3B || last_code == 0x3C) && code == 0x1C) {
            ended_by = last_code;
            break;
        }
        const kbd_key* key = nullptr;
        if (pause) {
            // Pause sends E1 1D 45 E1 9D C5; the codes before C5h are swallowed, so the key is
            // drawn once.
            if (code != 0xC5) continue;
            key = &kbd_pause_key;
            pause = false;
        } else if (extended) {
            extended = false;
            if (extended_selects(code)) {
                key = find_key(1, code, layout);
            } else if (code == 0x2A) {
                // Print Screen sends E0 2A E0 37. The first pair is only remembered here, and 37h
                // then looks the key up by 2Ah.
                last_code = 0x2A;
                continue;
            } else if (code == 0x37) {
                key = find_key(1, last_code, layout);
            } else {
                // Other codes after E0h, releases among them, clear last_code, so an Enter right
                // after them does not end the loop.
                last_code = 0;
                continue;
            }
        } else {
            if (code & 0x80) continue;
            key = find_key(0, code, layout);
        }
        if (!key) continue;
        draw_key(*key, layout, 0xF9, 0x70);
        cl_delay(100);
        draw_key(*key, layout, 0xF9, 0x07);
        // The same key twice running, held or pressed again, gets a longer flash that makes the
        // repeat visible.
        if (key == last_key) {
            draw_key(*key, layout, 0xF9, 0x70);
            cl_delay(400);
            draw_key(*key, layout, 0xF9, 0x07);
            cl_delay(400);
        }
        last_code = code;
        last_key = key;
    }
    // Drops what is left, such as the release of Enter, before the BIOS gets the interrupt again.
    kbd_kbc_drain();
    outb(0x21, uint8_t(inb(0x21) & ~0x02));
    cl_vid_begin();
    return ended_by;
}

// The screen is saved before the menu sets the video mode. Only F1 before Enter passes; F2 records
// the error.
int keystroke_test() {
    saved_screen screen;
    screen_save(&screen);
    const int layout = kbd_layout_menu();
    kbd_draw_keyboard(layout);
    const uint8_t before_enter = kbd_key_loop(layout);
    screen_restore(&screen);
    if (before_enter == 0x3B) return kTmSubtestPassed;
    tm_report_error(st().msg[kMsgKeystrokeError], 0, 0);
    return kTmSubtestFailed;
}

// Typematic -------------------------------------------------------------------------------------

uint32_t ticks() {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x1A, r);
    return uint32_t(r.cx()) << 16 | r.dx();
}

// Counts the space bar's repeats of one rate for 37 ticks, drawing the bar.
int count_rate(cl_win* w, int index) {
    // Timer 0 is loaded again with 0, which counts as 65536, so the first tick has its full length
    // and the tick rate is the usual 18.2 a second.
    outb(0x43, 0x36);
    outb(0x40, 0x00);
    outb(0x40, 0x00);
    const uint32_t start = ticks();
    uint32_t end = start + 37;
    int count = 0;
    for (;;) {
        uint32_t now = ticks();
        // 1573040 is the BIOS tick count of a day. From start 1573030 the end is 1573067; a
        // reading of 27 after midnight becomes 1573067 and ends the count.
        if (now < start) now += 1573040;  // past midnight
        if (now >= end) break;
        if (!(inb(kCommand) & 0x01)) continue;
        // Letting go sends B9h, which ends this rate early with a low count.
        if (inb(kData) != 0x39) break;
        cl_win_str_put(w, "\xDB", cl_win_attr_get(w), 3 + 2 * index, 9 + count);
        ++count;
    }
    return count;
}

void wait_enter() {
    while (cl_kb_get() != kKeyEnter) cl_beep();
}

int typematic_test() {
    const char* const* msg = st().msg;
    cl_curs_off();
    const uint8_t a = cl_norm_color_get();
    cl_win* w = cl_win_open(4, 19, 4, 75, a);
    cl_win_str_ctr(w, msg[kMsgCharsPerSecond], a, 1);
    cl_win_str_put(w, msg[kMsgHoldSpace], a, 13, 10);
    cl_win_str_put(w, msg[kMsgHoldSpace + 1], a, 14, 10);
    for (int i = 0; i < 5; ++i) cl_win_str_put(w, kRates[i].label, a, 3 + 2 * i, kRates[i].column);
    int counts[5] = {};
    for (int i = 0; i < 5; ++i) {
        // 74h and 64h both have bit 0 clear, so no IRQ 1 comes and the codes are left to the
        // polling loops. 74h also has bit 4 set, which holds the keyboard off until 64h is
        // written.
        write_command_byte(0x74);
        if (exchange(0xF3) != 0xFA || exchange(kRates[i].code) != 0xFA) {
            put_command_byte_back();
            cl_win_close(w);
            tm_report_error(msg[kMsgTypematicError], 12, 0);
            return kTmSubtestFailed;
        }
        write_command_byte(0x64);
        // The first space code starts the timing and is not counted.
        while (read_scan_code() != 0x39) {
        }
        counts[i] = count_rate(w, i);
    }
    // Brings back the interrupt setting found at the start before wait_enter asks for a key.
    put_command_byte_back();
    cl_win* box = cl_win_open(20, 24, 4, 75, a);
    cl_win_str_ctr(box, msg[kMsgRatesChecked], a, 2);
    wait_enter();
    cl_win_close(box);
    cl_win_close(w);
    for (int i = 0; i < 5; ++i) {
        // A quarter either way, in whole numbers: 6 to 10 for 8, 36 to 60 for 48. The first rate
        // outside its range ends the test with code 11.
        const int margin = kRates[i].expected / 4;
        if (std::abs(counts[i] - kRates[i].expected) > margin) {
            tm_report_error(msg[kMsgTypematicError], 11, 0);
            return kTmSubtestFailed;
        }
    }
    return kTmSubtestPassed;
}

// The names are filled in from the message numbers once the language is known. program_main
// switches off the last two by index, so the order of the rows matters.
tm_subtest subtests[] = {
    {"", 2, "KBD_SUBTEST_SELF_TEST", 1, self_test, 1, 1},
    {"", 3, "KBD_SUBTEST_INTERRUPT_TEST", 2, interrupt_test, 1, 1},
    {"", 4, "KBD_SUBTEST_KEYSTROKE_TEST", 3, keystroke_test, 1, 1},
    {"", 5, "KBD_SUBTEST_TYPEMATIC_TEST", 4, typematic_test, 1, 0},
};

// The command byte as the run found it, with IRQ 1 unmasked again: also after Ctrl-Break and the
// window library's fatal end.
void kbd_cleanup() {
    outb(0x21, uint8_t(inb(0x21) & ~0x02));
    put_command_byte_back();
}

// The reset at the start of /c and of the run: its reply; the completion byte dropped and the
// indicators sent back afterwards.
int reset_keyboard(bool interrupts_off) {
    // Read before the reset, which puts the lights out.
    const uint8_t kept = indicators();
    if (interrupts_off) pcsim::cli();
    kbc_wait_input_empty();
    outb(kData, 0xFF);
    kbc_wait_output_full();
    const int reply = inb(kData);
    pcsim::sti();
    cl_delay(1000);
    // Leaves interrupts off through the restoring of the lights, so those answers are not taken by
    // the BIOS either.
    drop_completion_byte();
    kbd_led_restore(kept);
    pcsim::sti();
    return reply;
}

}  // namespace

int program_main(int argc, char** argv) {
    KbdState& s = st();
    s.msg = module_msgs_load_86(kbd_lng_msg);
    // Set before tm_init, so the hook can run before a command byte is kept; it then only unmasks
    // IRQ 1.
    tm_cleanup_hook_set(kbd_cleanup);
    tm_init(argc, argv, "kbd_tst", 5, s.msg[kMsgDevice], 1, "KBD_TST  1.10  12/18/90 \n", subtests, 4,
            nullptr, 0, &s.mode, &s.unit);
    if (s.mode == kTmConfigLine) {
        const int reply = reset_keyboard(true);
        if (reply == 0xFA)
            tm_stdout(tm_format("KBD %s\n", "Y"));
        else if (loopback_reply(uint8_t(reply)))
            tm_stdout(tm_format("KBD %s %s\n", "Y", "loopback"));
        else
            tm_stdout(tm_format("KBD %s\n", "N"));
        return 0;
    }
    if (s.mode == kTmRegistration) {
        tm_register_device(1, uint16_t(kbd_present()), s.msg[kMsgDevice]);
        tm_exit(0);
    }
    for (tm_subtest& t : subtests) t.name = s.msg[t.msg];
    // Must come before the reset and the sub-tests, which change the command byte.
    keep_command_byte();
    const int reply = reset_keyboard(false);
    // The last two sub-tests need someone at a real keyboard, so a plug or an unattended run
    // switches them off.
    if (loopback_reply(uint8_t(reply)) || s.mode != kTmInteractive) {
        subtests[2].available = 0;
        subtests[3].available = 0;
    }
    const int result = tm_run();
    kbd_cleanup();
    // A later call of the hook then leaves the command byte alone.
    s.command_byte_kept = false;
    return result;
}
