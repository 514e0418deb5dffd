/*
 * Turns console bytes into BIOS teletype calls and keyboard words into DOS input bytes.
 * ConsoleState carries what must last between calls: the column for tab stops, a held scan code
 * and the unread part of a cooked line. con_read_line takes its bytes from con_read_byte, which
 * makes the Ctrl-C and Ctrl-Break checks and reads on when the program's handler resumes.
 */
#include "platform/dos/console.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/dos/breaks.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr uint16_t kBdaSeg = 0x40;

void teletype(Machine& m, uint8_t c) {
    Regs r;
    r.set_ah(0x0E);
    r.set_al(c);
    r.set_bh(m.mem().read8(uint32_t(kBdaSeg) * 16 + 0x62));  // the active page
    r.set_bl(0x07);
    m.intr(0x10, r);
}

// The scan code must be nonzero as well: 3B00h (F1) is an extended key, while 00E0h is the plain
// character E0h.
bool extended(uint16_t key) {
    uint8_t al = uint8_t(key);
    return (al == 0x00 || al == 0xE0) && (key >> 8) != 0;
}

}  // namespace

void con_out(Machine& m, uint8_t c) {
    ConsoleState& con = dos_state(m).con;
    switch (c) {
        case '\t':
            // At least one blank is written: from column 2 six blanks reach column 8, and from
            // column 8 eight more reach 16.
            do {
                teletype(m, ' ');
                ++con.column;
            } while (con.column % 8 != 0);
            return;
        case '\r':
            con.column = 0;
            break;
        case '\b':
            if (con.column > 0) --con.column;
            break;
        case '\n':
        // A line feed or a bell leaves the column alone; only CR sets it back to 0.
        case 0x07:
            break;
        default:
            if (c >= 0x20) ++con.column;
            break;
    }
    teletype(m, c);
}

void console_write_raw(Machine& m, std::string_view text) {
    for (char c : text) con_out(m, uint8_t(c));
}

void echo_stdout(Machine& m, std::string_view bytes) {
    if (!(m.core().run_flags & kRunEchoStdout)) return;
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed or full pipe costs the copy, never the program's output
        bytes.remove_prefix(size_t(n));
    }
}

uint16_t bios_read_key(Machine& m) {
    Regs r;
    r.set_ah(0x00);
    m.intr(0x16, r);
    return r.ax();
}

bool bios_peek_key(Machine& m, uint16_t& key) {
    Regs r;
    r.set_ah(0x01);
    // Set beforehand, so that a handler which leaves the flags alone counts as no key waiting.
    r.set_zf(true);
    m.intr(0x16, r);
    if (r.zf()) return false;
    key = r.ax();
    return true;
}

void console_wait_key(Machine& m) {
    ConsoleState& con = dos_state(m).con;
    // The second half of an extended key counts as a key here, so the BIOS is not asked to wait.
    if (con.held) {
        con.held = 0;
        return;
    }
    bios_read_key(m);
}

uint8_t con_read_byte(Machine& m, bool check) {
    DosState& s = dos_state(m);
    for (;;) {
        if (s.con.held) {
            s.con.held = 0;
            return s.con.held_scan;
        }
        if (check) check_break(m);
        uint16_t key = bios_read_key(m);
        // Ctrl-Break can come while the BIOS waits, after the check above, so the mark is looked
        // at again before the key is used.
        if (check && s.break_pending) {
            // The key word that Ctrl-Break left in the buffer: the break is acted on instead.
            check_break(m);
            continue;
        }
        if (extended(key)) {
            s.con.held = 1;
            s.con.held_scan = uint8_t(key >> 8);
            return 0;
        }
        uint8_t c = uint8_t(key);
        // A Ctrl-C typed during the wait arrives as an ordinary key, past the buffer check.
        // Without check it is returned as data.
        if (check && c == 0x03) {
            raise_ctrl_c(m);
            continue;
        }
        return c;
    }
}

bool con_input_ready(Machine& m) {
    if (dos_state(m).con.held) return true;
    uint16_t key = 0;
    return bios_peek_key(m, key);
}

void con_flush_input(Machine& m) {
    DosState& s = dos_state(m);
    s.con.held = 0;
    s.con.line_length = 0;
    s.con.line_position = 0;
    // Each key is peeked first, because reading from an empty buffer would wait.
    uint16_t key = 0;
    while (bios_peek_key(m, key)) bios_read_key(m);
}

std::string con_read_line(Machine& m, uint8_t max) {
    std::string line;
    for (;;) {
        // con_read_byte handles a resumed break by itself and returns the next key, so the counter
        // is the only sign that what was typed before must go.
        uint32_t breaks = kernel(m).breaks_resumed;
        uint8_t c = con_read_byte(m, true);
        if (kernel(m).breaks_resumed != breaks) line.clear();  // the call starts again, empty

        if (c == 0) {
            con_read_byte(m, true);  // an extended key: no template editing here, dropped
            continue;
        }
        if (c == '\r') {
            con_out(m, '\r');
            return line;
        }
        if (c == '\b') {
            if (!line.empty()) {
                line.pop_back();
                // Steps back, overwrites the cell with a blank and steps back again, since a
                // backspace alone erases nothing.
                console_write_raw(m, "\b \b");
            }
            continue;
        }
        if (line.size() >= max) {
            con_out(m, 0x07);
            continue;
        }
        line.push_back(char(c));
        if (c < 0x20 && c != '\t') {
            // Control characters echo as ^X.
            con_out(m, '^');
            con_out(m, uint8_t(c + '@'));
        } else {
            con_out(m, c);
        }
    }
}

}  // namespace pcsim::dos
