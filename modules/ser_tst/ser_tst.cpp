// SER_TST.EXE: COM1 (3F8h, IRQ 4) and COM2 (2F8h, IRQ 3): register access, the UART's loop-back,
// the plug's modem lines and data path through INT 14h, the receive interrupt, the 16550's FIFO
// and a serial printer.
#include "modules/ser_tst/ser_tst.hpp"

#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/tmlang.hpp"

namespace {

using pcsim::inb;
using pcsim::outb;

enum : int {
    kMsgEnter = 0,
    kMsgJumper1 = 1,
    kMsgJumper2 = 2,
    kMsgPrinter1 = 3,
    kMsgPrinter2 = 4,
    kMsgUnit = 5,
    kMsgDevice = 6,
    kMsgDeviceName = 8,
    kMsgNotConfigured = 9,
    kMsgSubtests = 10,
    kMsgParams = 18,
    kMsgOdd = 22,
    kMsgNone = 23,
    kMsgEven = 24,
    kMsgLcr = 25,
    kMsgXmtRcv = 26,
    kMsgTimeout = 27,
    kMsgCompare = 28,
    kMsgRtsCts = 29,
    kMsgRtsCd = 30,
    kMsgDtrDsr = 31,
    kMsgIntCompare = 32,
    kMsgCts = 33,
    kMsgDsr = 34,
    kMsgPrinterTimeout = 35,
    kMsgBaud = 36,
    kMsgNoFifo = 38,
    kMsgXmtNotReady = 39,
    kMsgRcvNotReady = 40,
    kMsgNotConnected = 41,
};

constexpr uint16_t kUnitBase[3] = {0, 0x3F8, 0x2F8};
// The loop-back subtests' settings: 9600 8N1, 1200 8O1, 300 8E2.
constexpr uint8_t kSettings[3] = {0xE3, 0x8B, 0x5F};
// Runs parallel to kSettings and feeds only the error texts; the line's real rate is in the
// setting byte's top three bits, as in 8Bh = 100 01 0 11: 1200, odd, one stop bit, eight data
// bits.
constexpr int kSettingBaud[3] = {9600, 1200, 300};
// A bound on every wait for an empty transmitter, in machine time.
constexpr uint64_t kTransmitterWaitNs = 2000000000ull;

// One instance serves the whole run. tm_init fills mode and unit, set_addresses the port numbers,
// and receive_handler the int_ fields, which are volatile because interrupt_test polls them while
// the handler writes them.
struct SerState {
    const char* const* msg = nullptr;
    int16_t mode = 0;
    uint16_t unit = 1;
    int interactive = 0;
    bool addresses_set = false;
    uint16_t data = 0, ier = 0, iir = 0, lcr = 0, mcr = 0, lsr = 0, msr = 0;
    uint16_t bios_port = 0;
    bool jumper_pending = true;
    volatile uint8_t int_type = 0xFF, int_byte = 0xFF;
    volatile uint16_t int_status = 0xFFFF;
};

SerState& st() {
    static SerState s;
    return s;
}

std::string text(int n) {
    return st().msg[n];
}

// The BIOS COM table: the index (0 or 1) that holds the unit's base, or -1.
int bios_index(uint16_t unit) {
    // Walks the words at 40:0 and 40:2. A unit's index need not be its number less one: with 2F8h
    // in the first word, unit 2 has index 0, and INT 14h wants that index.
    for (int i = 0; i < 2; ++i) {
        if (pcsim::peekw({0x40, uint16_t(2 * i)}) == kUnitBase[unit]) return i;
    }
    return -1;
}

// Base 3F8h puts LSR at 3FDh and MSR at 3FEh. Address base + 2 is IIR when read and the FIFO
// control register when written, which is why the FIFO code writes to s.iir.
void set_addresses(uint16_t unit, int index) {
    SerState& s = st();
    uint16_t b = kUnitBase[unit];
    s.data = b;
    s.ier = uint16_t(b + 1);
    s.iir = uint16_t(b + 2);
    s.lcr = uint16_t(b + 3);
    s.mcr = uint16_t(b + 4);
    s.lsr = uint16_t(b + 5);
    s.msr = uint16_t(b + 6);
    s.bios_port = uint16_t(index);
    s.addresses_set = true;
}

pcsim::Regs int14(uint8_t ah, uint8_t al) {
    pcsim::Regs r;
    r.set_ax(uint16_t((ah << 8) | al));
    r.set_dx(st().bios_port);
    pcsim::intr(0x14, r);
    return r;
}

int fail(const std::string& message, uint16_t error) {
    tm_report_error(message.c_str(), error, 0);
    return kTmSubtestFailed;
}

std::string rate_text(int setting) {
    return tm_format(st().msg[kMsgBaud], kSettingBaud[setting]);
}

void prompt(int first, int second) {
    if (!st().interactive) return;
    cl_win* w = cl_win_open(18, 24, 10, 69, cl_norm_color_get());
    cl_win_str_ctr(w, text(first).c_str(), cl_norm_color_get(), 2);
    cl_win_str_ctr(w, text(second).c_str(), cl_norm_color_get(), 3);
    cl_win_str_ctr(w, text(kMsgEnter).c_str(), cl_norm_color_get(), 5);
    while (cl_kb_wait() != 0x0D) cl_beep();
    cl_win_close(w);
}

// The plug is asked for once, however many plug subtests run. printer_test raises the flag again,
// since the printer takes the plug's place on the connector.
void jumper_prompt() {
    if (!st().jumper_pending) return;
    st().jumper_pending = false;
    prompt(kMsgJumper1, kMsgJumper2);
}

// Waits for TEMT; false when the transmitter never empties.
bool transmitter_empty() {
    uint64_t give_up = pcsim::machine().now() + kTransmitterWaitNs;
    // Bit 6 of LSR rises when both the holding and the shift register are empty. Callers wait for
    // it before setting up the line again, because a frame still going out would be spoilt.
    while (!(inb(st().lsr) & 0x40)) {
        if (pcsim::machine().now() >= give_up) return false;
        pcsim::idle();
    }
    return true;
}

// Ends early once CTS or DSR is up. Running out of rounds is no error here: the callers simply go
// on.
void poll_modem(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (inb(st().msr) & 0x30) return;
    }
}

// Writes each value 0 to 255 to LCR and reads it back; with bit 3 stuck high, v = 0 already reads
// 8 and fails. Values from 80h up set the divisor latch bit, which hides the data register, so the
// kept value goes back on both ways out.
int data_path() {
    SerState& s = st();
    uint8_t kept = inb(s.lcr);
    for (int v = 0; v < 256; ++v) {
        outb(s.lcr, uint8_t(v));
        uint8_t got = inb(s.lcr);
        if (got != v) {
            outb(s.lcr, kept);
            return fail(tm_format(s.msg[kMsgLcr], unsigned(got), unsigned(v)), 1);
        }
    }
    outb(s.lcr, kept);
    return kTmSubtestPassed;
}

int internal_loopback() {
    SerState& s = st();
    for (int k = 0; k < 3; ++k) {
        int14(0x00, kSettings[k]);
        // 13h is loop-back (10h) with RTS and DTR. Inside the UART they feed CTS and DSR, so
        // poll_modem returns as soon as the loop is closed.
        outb(s.mcr, 0x13);
        poll_modem(1000);
        cl_delay(200);
        (void)inb(s.data);
        for (int v = 0; v < 256; ++v) {
            outb(s.data, uint8_t(v));
            int waited = 0;
            while (!(inb(s.lsr) & 0x01) && waited < 13000) {
                cl_delay(1);
                ++waited;
            }
            // LSR is read once more because the byte may arrive during the last delay, when the
            // count has already run out.
            if (!(inb(s.lsr) & 0x01)) return fail(text(kMsgTimeout) + rate_text(k), 3);
            if (inb(s.data) != v) return fail(text(kMsgCompare) + rate_text(k), 4);
        }
    }
    return kTmSubtestPassed;
}

// The plug ties RTS to both CTS (10h) and CD (80h) of MSR. Testing with RTS low first finds a line
// stuck high, and then with RTS high a line that is open or stuck low.
int rts_to_cts() {
    SerState& s = st();
    jumper_prompt();
    outb(s.mcr, 0x00);
    cl_delay(10);
    uint8_t m = inb(s.msr);
    if (m & 0x10) return fail(text(kMsgRtsCts), 5);
    if (m & 0x80) return fail(text(kMsgRtsCd), 6);
    outb(s.mcr, 0x02);
    cl_delay(10);
    m = inb(s.msr);
    if (!(m & 0x10)) return fail(text(kMsgRtsCts), 5);
    if (!(m & 0x80)) return fail(text(kMsgRtsCd), 6);
    return kTmSubtestPassed;
}

int dtr_to_dsr() {
    SerState& s = st();
    jumper_prompt();
    outb(s.mcr, 0x00);
    cl_delay(10);
    bool off = !(inb(s.msr) & 0x20);
    outb(s.mcr, 0x01);
    cl_delay(10);
    bool on = inb(s.msr) & 0x20;
    if (!off || !on) return fail(text(kMsgDtrDsr), 7);
    return kTmSubtestPassed;
}

int external_loopback() {
    jumper_prompt();
    for (int k = 0; k < 3; ++k) {
        if (!transmitter_empty()) return fail(text(kMsgXmtNotReady), 14);
        int14(0x00, kSettings[k]);
        for (int v = 0; v < 256; ++v) {
            pcsim::Regs sent = int14(0x01, uint8_t(v));
            if (sent.ah() & 0x80)
                return fail(tm_format("%s%s", text(kMsgTimeout).c_str(), rate_text(k).c_str()), 3);
            cl_delay(2);
            pcsim::Regs got = int14(0x02, 0);
            if (got.ah() & 0x80)
                return fail(tm_format("%s%s", text(kMsgTimeout).c_str(), rate_text(k).c_str()), 3);
            // A nonzero AH here holds line errors such as parity or framing, so a byte that
            // arrives with the right value but a bad frame still fails.
            if (got.ah() != 0 || got.al() != v)
                return fail(tm_format("%s%s", text(kMsgXmtRcv).c_str(), rate_text(k).c_str()), 2);
        }
    }
    return kTmSubtestPassed;
}

void receive_handler(pcsim::Regs&, const pcsim::Chain&) {
    SerState& s = st();
    // IIR bit 0 set means nothing is pending. Otherwise bits 1 and 2 give the cause: 04h becomes
    // (4 >> 1) & 3 = 2, received data.
    uint8_t id = inb(s.iir);
    if (id & 0x01) {
        s.int_type = 0xFF;
    } else {
        s.int_type = uint8_t((id >> 1) & 0x03);
        if (s.int_type == 2) s.int_byte = inb(s.data);
        s.int_status = uint16_t((inb(s.lsr) << 8) | inb(s.msr));
    }
    // Specific end-of-interrupt commands for IRQ 4 and IRQ 3. Sending both spares the handler from
    // asking which unit it serves.
    outb(0x20, 0x64);
    outb(0x20, 0x63);
    pcsim::sti();
}

int interrupt_test() {
    SerState& s = st();
    jumper_prompt();
    if (!transmitter_empty()) return fail(text(kMsgXmtNotReady), 14);
    int14(0x00, 0x8B);
    const uint8_t vec = s.unit == 1 ? 0x0C : 0x0B;
    pcsim::Machine& m = pcsim::machine();
    pcsim::FarPtr kept_vector = tm_vector_get(vec);
    pcsim::FarPtr stub = m.make_stub(receive_handler);
    tm_vector_put(vec, stub);
    uint8_t kept_mask = inb(0x21);
    // Each way out from here on calls this. The vector is restored before the stub is freed, so
    // that it is not left pointing at a freed stub.
    auto put_back = [&] {
        outb(0x21, kept_mask);
        tm_vector_put(vec, kept_vector);
        m.free_stub(stub);
    };
    // DTR, RTS and OUT2. On a PC, OUT2 gates the UART's interrupt onto the bus; without it no IRQ
    // would arrive.
    outb(s.mcr, 0x0B);
    poll_modem(3000);
    outb(0x21, s.unit == 1 ? 0xEF : 0xF7);
    outb(s.ier, 0x01);
    for (int v = 0; v < 256; ++v) {
        // Reset before the byte is sent; done afterwards, it could wipe out an interrupt that had
        // already come.
        s.int_type = 0xFF;
        s.int_byte = 0xFF;
        s.int_status = 0xFFFF;
        outb(s.data, uint8_t(v));
        pcsim::count_loop(20480, pcsim::kCyclesCountedLoopStep, [&s] { return s.int_type != 0xFF; });
        if (s.int_type == 0xFF) {
            put_back();
            return fail(text(kMsgTimeout), 3);
        }
        if (s.int_byte != v) {
            put_back();
            return fail(text(kMsgIntCompare), 8);
        }
    }
    put_back();
    return kTmSubtestPassed;
}

int fifo_test() {
    SerState& s = st();
    jumper_prompt();
    if (!transmitter_empty()) return fail(text(kMsgXmtNotReady), 14);
    int14(0x00, 0xE3);
    uint8_t kept_mask = inb(0x21);
    auto put_back = [&] {
        outb(s.iir, 0xC7);
        outb(s.iir, 0x00);
        outb(0x21, kept_mask);
    };
    outb(s.mcr, 0x0B);
    poll_modem(3000);
    // Sets the unit's mask bit, unlike interrupt_test, so the bytes stay in the FIFO until they
    // are polled out.
    outb(0x21, uint8_t(kept_mask | (s.unit == 1 ? 0x10 : 0x08)));
    outb(s.iir, 0xC7);
    // With the FIFO on, IIR bits 6 and 7 both read as 1. A 16450 has no FIFO control register and
    // reads them as 0.
    if ((inb(s.iir) & 0xC0) != 0xC0) {
        put_back();
        return fail(text(kMsgNoFifo), 13);
    }
    for (int start = 0; start < 256; ++start) {
        if (!transmitter_empty()) {
            put_back();
            return fail(text(kMsgXmtNotReady), 14);
        }
        for (int i = 0; i < 16; ++i) outb(s.data, uint8_t(start + i));
        cl_delay(20);
        for (int i = 0; i < 16; ++i) {
            if (!(inb(s.lsr) & 0x01)) {
                put_back();
                return fail(text(kMsgRcvNotReady), 15);
            }
            if (inb(s.data) != uint8_t(start + i)) {
                put_back();
                return fail(text(kMsgCompare), 4);
            }
        }
    }
    put_back();
    return kTmSubtestPassed;
}

tm_choice_item baud_items[] = {{"110", 0, "110"},   {"150", 1, "150"},   {"300", 2, "300"},
                               {"600", 3, "600"},   {"1200", 4, "1200"}, {"2400", 5, "2400"},
                               {"4800", 6, "4800"}, {"9600", 7, "9600"}};
// The selected index goes into the INT 14h rate bits unchanged, so the items must stay in BIOS
// order: 0 is 110 baud, 4 is 1200 and 7, the default, is 9600.
tm_choice_value baud_value{baud_items, 8, 7};
// Indexed by the two-bit parity code, in which both 0 and 2 mean no parity; hence None appears
// twice.
tm_choice_item parity_items[] = {
    {"None", 0, "NONE"}, {"Odd", 1, "ODD"}, {"None", 2, "NONE"}, {"Even", 3, "EVEN"}};
tm_choice_value parity_value{parity_items, 4, 2};
tm_choice_item stop_items[] = {{"1", 0, "1"}, {"2", 1, "2"}};
tm_choice_value stop_value{stop_items, 2, 0};
tm_choice_item length_items[] = {{"7", 0, "7"}, {"8", 1, "8"}};
tm_choice_value length_value{length_items, 2, 1};

tm_param params[] = {
    {"Baud Rates", 18, "SER_PARAM_BAUD_RATES", 1, &tm_choice_type, &baud_value},
    {"Parity", 19, "SER_PARAM_PARITY", 1, &tm_choice_type, &parity_value},
    {"Stop Bits", 20, "SER_STOP_BITS", 1, &tm_choice_type, &stop_value},
    {"Word Length", 21, "SER_WORD_LENGTH", 1, &tm_choice_type, &length_value},
};

int printer_test() {
    SerState& s = st();
    s.jumper_pending = true;
    prompt(kMsgPrinter1, kMsgPrinter2);
    const int baud = baud_value.selected;
    int14(0x00,
          ser_printer_init_byte(baud, parity_value.selected, stop_value.selected, length_value.selected));
    outb(s.mcr, 0x03);
    cl_delay(10);
    uint8_t m = inb(s.msr);
    if (!(m & 0x10)) return fail(text(kMsgCts), 9);
    if (!(m & 0x20)) return fail(text(kMsgDsr), 10);
    // The slower the line, the longer the pause after a character: index 0 gives 170 + 30 = 200,
    // index 1 gives 190, index 2 gives 150 and index 7 gives 100.
    const uint16_t pause = uint16_t(170 - 10 * baud + (baud <= 1 ? 30 : 0));
    // Each line starts one character later than the last. The highest code is 47 + 79 = 126, so
    // the 80 columns stay within printable ASCII; i = 80 and 81 send CR and LF.
    for (int k = 32; k < 48; ++k) {
        for (int i = 0; i < 82; ++i) {
            uint8_t c = i < 80 ? uint8_t(k + i) : (i == 80 ? 0x0D : 0x0A);
            pcsim::Regs r;
            for (int tries = 0; tries < 10; ++tries) {
                r = int14(0x01, c);
                if (!(r.ah() & 0x80)) break;
            }
            if (r.ah() & 0x80) return fail(text(kMsgPrinterTimeout), 11);
            cl_delay(pause);
            // A byte equal to the one just sent means the line is looped back and no printer is
            // there. Any other byte is read and dropped.
            if (int14(0x03, 0).ah() & 0x01) {
                if (int14(0x02, 0).al() == c) return fail(text(kMsgNotConnected), 16);
            }
        }
    }
    return kTmSubtestPassed;
}

tm_subtest subtests[] = {
    {"", 10, "SER_SUBTEST_DATA_PATH", 1, data_path, 1, 1},
    {"", 11, "SER_SUBTEST_INTERNAL_LOOPBACK", 2, internal_loopback, 1, 1},
    {"", 12, "SER_SUBTEST_RTS_TO_CTS", 3, rts_to_cts, 1, 0},
    {"", 13, "SER_SUBTEST_DTR_TO_DSR", 4, dtr_to_dsr, 1, 0},
    {"", 14, "SER_SUBTEST_EXTERNAL_LOOPBACK", 5, external_loopback, 1, 0},
    {"", 15, "SER_SUBTEST_INTERRUPT", 6, interrupt_test, 1, 0},
    {"", 16, "SER_SUBTEST_FIFO", 7, fifo_test, 1, 0},
    {"", 17, "SER_SUBTEST_PRINTER", 8, printer_test, 1, 0},
};

// Switches the FIFO off, when a run has set the port's addresses.
void ser_cleanup() {
    // The hook is set before the addresses are known, when s.iir is still 0; the guard keeps such
    // an early call from writing to port 0.
    if (!st().addresses_set) return;
    outb(st().iir, 0xC7);
    outb(st().iir, 0x00);
}

void name_texts() {
    const char* const* msg = st().msg;
    for (tm_subtest& t : subtests) t.name = msg[t.msg];
    for (tm_param& p : params) p.name = msg[p.msg];
    parity_items[0].text = parity_items[2].text = msg[kMsgNone];
    parity_items[1].text = msg[kMsgOdd];
    parity_items[3].text = msg[kMsgEven];
}

}  // namespace

int program_main(int argc, char** argv) {
    SerState& s = st();
    s.msg = tm_msg_get(ser_lng_msg);
    name_texts();
    tm_cleanup_hook_set(ser_cleanup);
    tm_init(argc, argv, "ser_tst", 4, s.msg[kMsgDeviceName], 2, "SER_TST EISA 1.35  4/12/91\n", subtests, 8,
            params, 4, &s.mode, &s.unit);
    const bool present[3] = {false, bios_index(1) >= 0, bios_index(2) >= 0};
    if (s.mode == kTmConfigLine) {
        bool any = false;
        for (int u = 1; u <= 2; ++u) {
            if (!present[u]) continue;
            tm_stdout(tm_format("SER %d Y \n", u));
            any = true;
        }
        if (!any) tm_stdout("SER N \n");
        tm_exit(0);
    }
    if (s.mode == kTmRegistration) {
        bool any = false;
        for (int u = 1; u <= 2; ++u) {
            if (!present[u]) continue;
            tm_register_device(uint16_t(u), 1, tm_format(s.msg[kMsgUnit], u).c_str());
            any = true;
        }
        if (!any) tm_register_device(1, 0, s.msg[kMsgDevice]);
        tm_exit(0);
    }
    s.interactive = s.mode == kTmInteractive;
    // The range is tested first, so that a unit such as 3 does not index present[].
    if (s.unit < 1 || s.unit > 2 || !present[s.unit]) {
        tm_report_error(tm_format(s.msg[kMsgNotConfigured], int(s.unit)).c_str(), 0, 0);
        return 1;
    }
    set_addresses(s.unit, bios_index(s.unit));
    return tm_run();
}
