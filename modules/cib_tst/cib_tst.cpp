// CIB_TST.EXE: the maker's console interface board over its serial link at 0CF8h: the LCD, the
// LEDs, the buttons, the display RAM and characters, the speaker volume and the user panel.
#include "modules/cib_tst/cib_tst.hpp"

#include <functional>
#include <vector>

#include "console/clcmos.hpp"
#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/tmlang.hpp"

namespace {

using pcsim::inb;
using pcsim::outb;

// Tests the console board by trading single command and reply bytes with it through a polled UART.
// program_main picks the language, lets the framework parse the mode, and calls identify(), which
// programs the link and must succeed before the subtests run. Each subtest runs its body inside
// guarded(), and the bodies talk to the board through exchange(). A link that stays silent or busy
// raises LinkFailure, which guarded() turns into a failed subtest after closing the windows
// recorded in the shared CibState. Where the program cannot judge the result itself, question()
// asks the operator.
constexpr uint16_t kLink = 0x0CF8, kLinkDivisorHigh = 0x0CF9, kLinkLcr = 0x0CFB, kLinkLsr = 0x0CFD;
// In an 8250-type line status register, 40h is set only when both the holding and the shift
// register are empty, so the previous byte has left completely.
constexpr uint8_t kDataReady = 0x01, kTransmitterEmpty = 0x40;
// An extended key arrives as 0 and then a scan code; user() puts that code in the high byte, so F1
// (3Bh) becomes 3B00h and cannot equal a character.
constexpr int kEnterKey = 0x0D, kEscKey = 0x1B, kF1Key = 0x3B00;

// Positions in the language arrays of cib_msgs.cpp; the two must change together. kMsgHelpFirst
// starts a run of ten help lines, 39 to 48.
enum : int {
    kMsgDevice = 1,
    kMsgSubtests = 7,
    kMsgLcdOff = 14,
    kMsgButtonsOk = 15,
    kMsgLcdOn = 16,
    kMsgBatteryLed = 17,
    kMsgKeyboardLed = 18,
    kMsgSystemLed = 19,
    kMsgNetworkLed = 20,
    kMsgRamError = 21,
    kMsgNoResponse = 22,
    kMsgTransmitter = 23,
    kMsgReceiver = 24,
    kMsgVolumeIs = 25,
    kMsgVolume1 = 26,
    kMsgVolume2 = 27,
    kMsgUserTitle = 28,
    kMsgSwitchTitle = 29,
    kMsgSwitchNames = 30,
    kMsgUserKeys = 31,
    kMsgRevision = 33,
    kMsgVolumeLevel = 34,
    kMsgNoUps = 36,
    kMsgHelpTitle = 38,
    kMsgHelpFirst = 39,
    kMsgAnyKey = 49,
    kMsgEscFail = 50,
    kMsgEnterContinue = 51,
    kMsgNotConfigured = 52,
    kMsgPressEach = 53,
    kMsgFailed = 54,
};

// A failed exchange: it ends the subtest, the identification or the cleanup that began it.
struct LinkFailure {};

// Shared by the subtests and the failure path. msg has to be set before text() is used, and
// windows holds the open ones in opening order.
struct CibState {
    const char* const* msg = nullptr;
    int16_t mode = 0;
    uint16_t unit = 1;
    std::vector<cl_win*> windows;  // open windows, closed when an exchange fails
    std::function<void()> undo;    // what a failing subtest puts back besides its windows
};

CibState& st() {
    static CibState s;
    return s;
}

// No range check: n must be below kCibMsgCount.
const char* text(int n) {
    return st().msg[n];
}

cl_win* open_window(int top, int bottom, int left, int right) {
    cl_win* w = cl_win_open(top, bottom, left, right, cl_norm_color_get());
    st().windows.push_back(w);
    return w;
}

// Takes the window off the list before closing it, so that an exchange failing later in the same
// subtest does not make guarded() close it again.
void close_window(cl_win* w) {
    auto& ws = st().windows;
    for (auto it = ws.begin(); it != ws.end(); ++it) {
        if (*it == w) {
            ws.erase(it);
            break;
        }
    }
    cl_win_close(w);
}

// Does not return. The quiet form is for identify() and cib_cleanup(), where a missing board is an
// answer and not an error to report.
[[noreturn]] void link_failed(int message, uint16_t error, bool quiet) {
    if (!quiet) tm_report_error(text(message), error, 0);
    throw LinkFailure{};
}

// Bit 7 of the line control register turns the first two ports into the divisor latch, which gets
// 8. Writing 1Bh last clears that bit, making 0CF8h the data port again, and selects 8 data bits,
// even parity and one stop bit.
void open_link() {
    outb(kLinkLcr, 0x80);
    outb(kLinkDivisorHigh, 0);
    outb(kLink, 8);
    outb(kLinkLcr, 0x1B);
}

void send(uint8_t v, bool quiet) {
    for (int i = 0; !(inb(kLinkLsr) & kTransmitterEmpty); ++i) {
        if (i >= 100) link_failed(kMsgTransmitter, 4, quiet);
        cl_delay(1);
    }
    outb(kLink, v);
}

// The limit counts status reads, not time, so how long it waits depends on the speed of the port
// reads.
uint8_t receive(bool quiet) {
    for (long i = 0; !(inb(kLinkLsr) & kDataReady); ++i) {
        if (i >= 200000) link_failed(kMsgNoResponse, 3, quiet);
    }
    return inb(kLink);
}

// One command, `count` copies of the data byte, then the reply. Data goes out with bit 7 set while
// the commands used here are all below 80h; the receiver therefore sees only the low seven bits of
// `data`, and FFh and 7Fh look alike.
uint8_t exchange(uint8_t cmd, int count = 0, uint8_t data = 0, bool quiet = false) {
    // Discards leftover bytes, which would otherwise be taken for this command's reply. Four are
    // tolerated; if a fifth is waiting, the receiver is reported.
    for (int stale = 0; inb(kLinkLsr) & kDataReady; ++stale) {
        if (stale >= 4) link_failed(kMsgReceiver, 5, quiet);
        (void)inb(kLink);
    }
    send(cmd, quiet);
    for (int i = 0; i < count; ++i) send(uint8_t(data | 0x80), quiet);
    uint8_t reply = receive(quiet);
    // 31h answers with two bytes, high nibble first: 04h and 01h make 41h. The cast drops the
    // upper half of the first byte.
    if (cmd == 0x31) reply = uint8_t(reply * 16 + (receive(quiet) & 0x0F));
    return reply;
}

// Bits 1 to 3 hold the volume level; speaker() and user() keep the other bits when they set one.
uint8_t volume_byte() {
    return cl_cmos_read(0x1F);
}

// Runs a subtest body; a failed exchange closes what it opened and fails it.
int guarded(const std::function<int()>& body) {
    CibState& s = st();
    s.windows.clear();
    s.undo = nullptr;
    try {
        return body();
    } catch (const LinkFailure&) {
        // Newest first, the reverse of the opening order.
        while (!s.windows.empty()) {
            cl_win_close(s.windows.back());
            s.windows.pop_back();
        }
        // Runs only on a failure; a body that returns normally must restore things itself.
        if (s.undo) s.undo();
        return kTmSubtestFailed;
    }
}

// DOS's input status, which also acts on a Ctrl-Break that came meanwhile.
bool key_waiting() {
    pcsim::Regs r;
    // Function 0Bh returns FFh in AL when a character is waiting and leaves it there for
    // cl_kb_read.
    r.set_ah(0x0B);
    pcsim::intr(0x21, r);
    return r.al() == 0xFF;
}

constexpr int kEmpty = -1;  // an empty second line

// Enter returns true; Esc reports the question's text with " - Failed" added and returns false.
// Other keys are ignored. With keep_alive the wait keeps exchanging 55h, so a dead link can end it
// through LinkFailure.
bool question(int first, int second, bool keep_alive) {
    const char* second_line = second == kEmpty ? "" : text(second);
    const uint8_t a = cl_norm_color_get();
    cl_win* w = open_window(17, 22, 5, 74);
    cl_win_str_ctr(w, text(first), a, 2);
    cl_win_str_ctr(w, second_line, a, 3);
    cl_win_str_put(w, text(kMsgEscFail), a, 4, 4);
    cl_win_str_put(w, text(kMsgEnterContinue), a, 4, 50);
    // Keys typed before the question appeared must not answer it.
    cl_kb_flush();
    for (;;) {
        while (!key_waiting()) {
            if (keep_alive)
                exchange(0x55);
            else
                pcsim::idle();
        }
        int key = cl_kb_read();
        // The second byte of an extended key has to be taken out too, or the next pass would read
        // it as a key of its own.
        if (key == 0) {
            (void)cl_kb_read();
            continue;
        }
        if (key == kEnterKey) {
            close_window(w);
            return true;
        }
        if (key == kEscKey) {
            close_window(w);
            std::string t = std::string(text(first)) + second_line + text(kMsgFailed);
            tm_report_error(t.c_str(), 6, 0);
            return false;
        }
    }
}

int lcd() {
    return guarded([] {
        exchange(0x44);
        cl_delay(300);
        exchange(0x01);
        exchange(0x0C);
        if (!question(kMsgLcdOff, kEmpty, false)) {
            exchange(0x45);
            return int(kTmSubtestFailed);
        }
        // Data goes out as 80h to 87h, each followed by FFh; then code 0 is written 24 times from
        // display address 0 before the operator is asked whether the whole display is on.
        for (int i = 0; i < 8; ++i) {
            exchange(0x22, 1, uint8_t(i));
            exchange(0x20, 1, 0xFF);
        }
        exchange(0x23, 1, 0);
        for (int i = 0; i < 24; ++i) exchange(0x20, 1, 0);
        bool yes = question(kMsgLcdOn, kEmpty, false);
        exchange(0x45);
        return int(yes ? kTmSubtestPassed : kTmSubtestFailed);
    });
}

int led() {
    return guarded([] {
        exchange(0x47);
        exchange(0x49);
        exchange(0x4B);
        // user() prints this same reply as the revision, nibble by nibble, so 14h is 1.4; older
        // boards skip the battery question.
        if (exchange(0x42) >= 0x14 && !question(kMsgBatteryLed, kEmpty, true)) {
            exchange(0x45);
            return int(kTmSubtestFailed);
        }
        const struct {
            uint8_t on, off;
            int question;
        } leds[] = {{0x48, 0x47, kMsgKeyboardLed}, {0x4A, 0x49, kMsgSystemLed}, {0x4C, 0x4B, kMsgNetworkLed}};
        // Each LED is switched off before the next one is lit, so every question concerns a single
        // LED.
        for (const auto& l : leds) {
            exchange(l.on);
            bool yes = question(l.question, kEmpty, false);
            if (!yes) {
                exchange(0x45);
                exchange(l.off);
                return int(kTmSubtestFailed);
            }
            exchange(l.off);
        }
        return int(kTmSubtestPassed);
    });
}

int button() {
    return guarded([] {
        const uint8_t a = cl_norm_color_get();
        cl_win* w = open_window(11, 21, 5, 74);
        cl_win_str_ctr(w, text(kMsgSwitchTitle), a, 2);
        cl_win_str_ctr(w, text(kMsgSwitchNames), a, 4);
        cl_win_str_ctr(w, text(kMsgPressEach), a, 7);
        cl_win_str_ctr(w, text(kMsgEnterContinue), a, 9);
        exchange(0x61, 1, uint8_t(volume_byte() | 0x01));
        cl_kb_flush();
        for (;;) {
            uint8_t b = exchange(0x43);
            for (int i = 0; i < 4; ++i) {
                // Writes straight into 80-column text memory: row 16, columns 30, 37, 44 and 51,
                // two bytes per cell. The first mark is at (1280 + 30) * 2 = 2620. Only the
                // character changes, a block for a set bit and a dot for a clear one.
                pcsim::pokeb({0xB800, uint16_t((16 * 80 + 30 + 7 * i) * 2)}, (b >> i) & 1 ? 0xDB : 0xF9);
            }
            if (key_waiting()) {
                int key = cl_kb_read();
                if (key == 0) (void)cl_kb_read();
                if (key == kEnterKey) break;
            }
        }
        close_window(w);
        exchange(0x45);
        exchange(0x61, 1, volume_byte());
        return int(question(kMsgButtonsOk, kEmpty, false) ? kTmSubtestPassed : kTmSubtestFailed);
    });
}

// Writes `codes` from display address 0 and reads them back; false after reporting a difference.
bool write_and_compare(const std::vector<uint8_t>& codes, bool shift_each) {
    exchange(0x23, 1, 0);
    for (uint8_t c : codes) {
        // exchange() forces bit 7 on, so the upper half of the codes needs a command of its own:
        // 41h goes out as 20h C1h, C1h as 21h C1h.
        exchange(c < 0x80 ? 0x20 : 0x21, 1, c);
        if (shift_each) {
            exchange(0x18);
            cl_delay(200);
        }
    }
    // Neither loop sends an address per cell; both rely on the board advancing it, so it must
    // return to 0 before reading.
    exchange(0x23, 1, 0);
    for (uint8_t c : codes) {
        uint8_t got = exchange(0x31);
        if (got != c) {
            tm_report_error(tm_format(text(kMsgRamError), unsigned(got), unsigned(c)).c_str(), 2, 0);
            exchange(0x45);
            cl_delay(100);
            return false;
        }
    }
    return true;
}

int ram() {
    return guarded([] {
        exchange(0x44);
        cl_delay(100);
        std::vector<uint8_t> up, down;
        // Each cell gets two different codes: cell 0 holds 00h and then CFh, cell 79 holds 4Fh and
        // then 80h.
        for (int i = 0; i < 80; ++i) {
            up.push_back(uint8_t(i));
            down.push_back(uint8_t((79 - i) + 0x80));
        }
        if (!write_and_compare(up, false) || !write_and_compare(down, false)) return int(kTmSubtestFailed);
        exchange(0x45);
        cl_delay(100);
        return int(kTmSubtestPassed);
    });
}

int character() {
    return guarded([] {
        exchange(0x44);
        cl_delay(100);
        exchange(0x01);
        for (int i = 0; i < 25; ++i) exchange(0x1C);
        for (int b = 0; b < 5; ++b) {
            std::vector<uint8_t> codes;
            for (int k = 0; k < 40; ++k) {
                // Five screens of 40 codes run from 20h to 7Fh and go on at A0h, skipping 80h to
                // 9Fh. On the third, k = 15 gives 7Fh and k = 16 gives A0h. The last screen
                // reaches FFh at k = 31 and is filled up with blanks.
                int c = 40 * b + k + 0x20;
                if (c > 0x7F) c = 40 * b + k + 0x40;
                if (c > 0xFF) c = 0x20;
                codes.push_back(uint8_t(c));
            }
            if (!write_and_compare(codes, true)) return int(kTmSubtestFailed);
        }
        exchange(0x45);
        cl_delay(100);
        return int(kTmSubtestPassed);
    });
}

int speaker() {
    return guarded([] {
        exchange(0x44);
        cl_delay(100);
        const uint8_t v = volume_byte();
        const uint8_t a = cl_norm_color_get();
        cl_win* w = open_window(17, 22, 10, 69);
        const int levels[] = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
        for (int level : levels) {
            // Keeps bit 0 and bits 4 to 7 and puts the level in bits 1 to 3: 5Ah with level 6
            // becomes 5Ch.
            exchange(0x61, 1, uint8_t((v & 0xF1) + 2 * level));
            cl_win_str_ctr(w, tm_format(text(kMsgVolumeIs), unsigned(level)).c_str(), a, 2);
            cl_sound(800, 18);
            cl_delay(200);
        }
        close_window(w);
        exchange(0x61, 1, v);
        exchange(0x45);
        cl_delay(100);
        return int(question(kMsgVolume1, kMsgVolume2, false) ? kTmSubtestPassed : kTmSubtestFailed);
    });
}

void user_help() {
    const uint8_t a = cl_norm_color_get();
    cl_win* w = open_window(3, 20, 10, 69);
    cl_win_str_ctr(w, text(kMsgHelpTitle), a, 2);
    for (int i = 0; i < 10; ++i) cl_win_str_put(w, text(kMsgHelpFirst + i), a, 4 + i, 5);
    cl_win_str_ctr(w, text(kMsgAnyKey), a, 15);
    cl_kb_wait();
    close_window(w);
}

int user() {
    return guarded([] {
        CibState& s = st();
        exchange(0x44);
        cl_delay(100);
        const uint8_t a = cl_norm_color_get();
        cl_win* w = open_window(11, 21, 10, 69);
        cl_win_str_ctr(w, text(kMsgUserTitle), a, 2);
        const uint8_t v = volume_byte();
        int level = (v >> 1) & 0x07;
        // Three bits can hold 7, but the highest level used here is 6.
        if (level == 7) level = 6;
        exchange(0x61, 1, uint8_t((v & 0xF1) + 2 * level));
        uint8_t rev = exchange(0x42);
        cl_win_str_put(w, text(kMsgUserKeys), a, 9, 5);
        cl_win_str_put(w, tm_format(text(kMsgRevision), unsigned(rev >> 4), unsigned(rev & 0x0F)).c_str(), a,
                       6, 5);
        cl_kb_flush();
        const uint8_t port61 = inb(0x61);
        // Captured by value, because the body's locals are gone when guarded() calls this.
        s.undo = [port61] { outb(0x61, port61); };
        const bool ups = (exchange(0x46) & 0x02) != 0;
        if (!ups) cl_win_str_put(w, text(kMsgNoUps), a, 4, 5);
        uint8_t reading = 0;
        // The battery and the display text are refreshed once in 500 passes; keys are polled on
        // each pass.
        for (int pass = 0;; pass = (pass + 1) % 500) {
            if (pass == 0) {
                reading = exchange(0x60, 1, 0);
                exchange(0x01);
                exchange(0x23, 1, 10);
                for (uint8_t c : {0x54, 0x65, 0x73, 0x74}) exchange(0x20, 1, uint8_t(c));
            }
            if (key_waiting()) {
                int key = cl_kb_read();
                // The shift keeps scan codes apart from letters: Shift-F1 has scan code 54h, which
                // is also 'T'.
                if (key == 0) key = cl_kb_read() << 8;
                if (key == kEscKey) break;
                switch (key) {
                    case kF1Key:
                        user_help();
                        break;
                    case 'T':
                        cl_sound(800, 1);
                        // Bits 0 and 1 connect timer 2 to the speaker, so the tone lasts until the
                        // saved port value is written back.
                        outb(0x61, uint8_t(inb(0x61) | 0x03));
                        break;
                    case 't':
                        outb(0x61, port61);
                        break;
                    case 'V':
                    case 'v':
                        level = key == 'V' ? std::min(level + 1, 6) : std::max(level - 1, 0);
                        exchange(0x61, 1, uint8_t((v & 0xF1) + 2 * level));
                        break;
                    case 'S':
                        exchange(0x4A);
                        break;
                    case 's':
                        exchange(0x49);
                        break;
                    case 'K':
                        exchange(0x48);
                        break;
                    case 'k':
                        exchange(0x47);
                        break;
                    case 'N':
                        exchange(0x4C);
                        break;
                    case 'n':
                        exchange(0x4B);
                        break;
                    default:
                        break;
                }
            }
            cl_win_str_put(w, tm_format(text(kMsgVolumeLevel), unsigned(level)).c_str(), a, 5, 5);
            if (ups) cl_win_str_put(w, cib_battery_text(s.msg, reading).c_str(), a, 4, 5);
        }
        close_window(w);
        exchange(0x45);
        outb(0x61, port61);
        return int(kTmSubtestPassed);
    });
}

// Not const: program_main fills in the names and switches entries off by position, so the order
// matters. The second field is the name's message number.
tm_subtest subtests[] = {
    {"", 7, "CIB_SUBTEST_LCD", 1, lcd, 1, 1},
    {"", 8, "CIB_SUBTEST_LED", 2, led, 1, 1},
    {"", 9, "CIB_SUBTEST_BUTTON", 3, button, 1, 1},
    {"", 10, "CIB_SUBTEST_RAM", 4, ram, 1, 1},
    {"", 11, "CIB_SUBTEST_CHARACTER", 5, character, 1, 1},
    {"", 12, "CIB_SUBTEST_SPEAKER", 6, speaker, 1, 1},
    {"", 13, "CIB_SUBTEST_USER", 7, user, 1, 1},
};

// Also the only place that sets up the link, so it has to run before any subtest.
bool identify() {
    open_link();
    try {
        return exchange(0x40, 0, 0, true) == 0x55;
    } catch (const LinkFailure&) {
        return false;
    }
}

// Sends the stored volume, then 45h. Failures are swallowed so that no exception leaves the hook.
void cib_cleanup() {
    try {
        exchange(0x61, 1, volume_byte(), true);
        exchange(0x45, 0, 0, true);
    } catch (const LinkFailure&) {
    }
}

}  // namespace

int program_main(int argc, char** argv) {
    CibState& s = st();
    s.msg = tm_msg_get(cib_lng_msg);
    tm_cleanup_hook_set(cib_cleanup);
    tm_init(argc, argv, "cib_tst", 11, s.msg[kMsgDevice], 1, "CIB_TST 0.06 02/07/91 \n", subtests, 7, nullptr,
            0, &s.mode, &s.unit);
    if (s.mode == kTmConfigLine) {
        tm_stdout(tm_format("CIB %s\n", identify() ? "Y" : "N"));
        tm_exit(0);
    }
    if (s.mode == kTmRegistration) {
        tm_register_device(1, identify() ? 1 : 0, s.msg[kMsgDevice]);
        tm_exit(0);
    }
    if (s.mode == kTmNonInteractive) {
        // Leaves RAM and character, the two subtests that compare data themselves and need no
        // operator.
        for (int i : {0, 1, 2, 5, 6}) subtests[i].available = 0;
    }
    for (tm_subtest& t : subtests) t.name = s.msg[t.msg];
    if (!identify()) {
        tm_report_error(s.msg[kMsgNotConfigured], 0, 0);
        tm_exit(1);
    }
    return tm_run();
}
