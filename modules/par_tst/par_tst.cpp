// PAR_TST.EXE: up to three printer ports: data, status and command registers through the
// loop-back plug, the board's bidirectional mode (C01h bit 5), the printer interrupt and a printer.
#include "modules/par_tst/par_tst.hpp"

#include "console/clsound.hpp"
#include "modules/vid_tst/vid_shared.hpp"
#include "platform/machine/machine.hpp"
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

// Tests one parallel port per run, or lists the ports found when asked for the configuration line
// or registration. program_main loads the texts, lets tm_init fill in mode and unit, finds the
// base address, saves C01h and stores the three register addresses in the shared ParState before
// tm_run starts the subtests. Each subtest works on those registers and reports its first error
// through fail. The pending flags in ParState carry over between subtests, so that a prompt for
// the plug is not repeated until the printer test has run. These constants are positions in the
// loaded text array and must follow its order.
enum : int {
    kMsgEnter = 0,
    kMsgUnit = 1,
    kMsgDevice = 2,
    kMsgDeviceName = 3,
    kMsgJumper = 10,
    kMsgPrinter = 12,
    kMsgDisconnect = 14,
    kMsgExtra = 16,
    kMsgNoIrq = 17,
    kMsgPrinting = 19,
    kMsgCompare = 20,
    kMsgStatus = 21,
    kMsgCommand = 27,
    kMsgTriState = 33,
    kMsgNotConfigured = 35,
};

constexpr uint16_t kBoardC01 = 0xC01;
constexpr uint8_t kBidirectional = 0x20;
constexpr uint16_t kKnownBases[3] = {0x3BC, 0x378, 0x278};
// Entry c is the status expected after the F8h mask once command value c is written; the last
// entry goes with command 8 and data 1.
constexpr uint8_t kPlugStatus[9] = {0x30, 0x20, 0x10, 0x00, 0x70, 0x60, 0x50, 0x40, 0xB8};

// msg and the register addresses are valid only after program_main has set them. flag is volatile
// because the interrupt handler changes it while interrupt_test is waiting.
struct ParState {
    const char* const* msg = nullptr;
    int16_t mode = 0;
    uint16_t unit = 1;
    int interactive = 0;
    uint16_t data = 0, status = 0, command = 0;
    int irq_index = 0;
    bool c01_kept = false;
    uint8_t c01 = 0;
    bool jumper_pending = true, disconnect_pending = true;
    volatile uint8_t flag = 0xFF;
};

ParState& st() {
    static ParState s;
    return s;
}

// The unit's base from the BIOS table when it is one of the three known addresses, else 0.
uint16_t unit_base(int unit) {
    // The table of port addresses starts at 0040:0008 with one word per unit, so unit 2 is read
    // from offset 0Ah. The unit is not checked here; callers pass 1 to 3.
    uint16_t b = pcsim::peekw({0x40, uint16_t(8 + 2 * (unit - 1))});
    for (uint16_t k : kKnownBases) {
        if (b == k) return b;
    }
    return 0;
}

// Returns the failed result so that a subtest can log and leave in one statement. Error 2 is
// shared by the status and printer tests.
int fail(const std::string& message, uint16_t error) {
    tm_report_error(message.c_str(), error, 0);
    return kTmSubtestFailed;
}

// Shows two consecutive texts, so first must have a second line behind it in the array. Runs that
// are not interactive return at once and never wait for a key.
void prompt(int first) {
    if (!st().interactive) return;
    const uint8_t a = cl_norm_color_get();
    cl_win* w = cl_win_open(18, 24, 10, 69, a);
    cl_win_str_ctr(w, st().msg[first], a, 2);
    cl_win_str_ctr(w, st().msg[first + 1], a, 3);
    cl_win_str_ctr(w, st().msg[kMsgEnter], a, 5);
    enter_key_wait();
    cl_win_close(w);
}

// A counted empty loop, in processor time; the machine delivers what arrives meanwhile.
void spin(int rounds) {
    pcsim::count_loop(uint64_t(rounds), pcsim::kCyclesCountedLoopStep);
}

// Writes and reads back 0 to 255, stopping at the first mismatch. If bit 1 is stuck high, value 0
// reads back as 2 and the loop ends there. The byte found in the latch is put back in either case.
int compare_latch(bool extended) {
    ParState& s = st();
    uint8_t kept = inb(s.data);
    int result = kTmSubtestPassed;
    for (int v = 0; v < 256 && result == kTmSubtestPassed; ++v) {
        // Bit 5 of the command register sets the direction on a bidirectional port; cleared, it
        // makes the port drive the value about to be written.
        if (extended) outb(s.command, uint8_t(inb(s.command) & ~0x20));
        outb(s.data, uint8_t(v));
        uint8_t got = inb(s.data);
        if (got != v) result = fail(tm_format(s.msg[kMsgCompare], unsigned(got), unsigned(v)), 1);
    }
    outb(s.data, kept);
    return result;
}

int data_port() {
    return compare_latch(false);
}

// The result is held until the mode is switched off again, so a failed compare does not leave it
// on for the next subtest.
int extended_mode() {
    outb(kBoardC01, uint8_t(inb(kBoardC01) | kBidirectional));
    int result = compare_latch(true);
    outb(kBoardC01, uint8_t(inb(kBoardC01) & ~kBidirectional));
    return result;
}

int status_port() {
    ParState& s = st();
    // interrupt_test uses the same flag, so whichever of the two runs first asks for the plug.
    if (s.jumper_pending) {
        s.jumper_pending = false;
        prompt(kMsgJumper);
    }
    outb(s.data, 0);
    for (int c = 0; c <= 8; ++c) {
        outb(s.command, uint8_t(c));
        if (c == 8) outb(s.data, 1);
        cl_delay(10);
        // XOR leaves just the wrong lines. With command 4 the table expects 70h; reading 60h gives
        // 10h, which is reported as " SLCT".
        uint8_t diff = uint8_t((inb(s.status) & 0xF8) ^ kPlugStatus[c]);
        if (diff) return fail(std::string(s.msg[kMsgStatus]) + par_status_bits(s.msg, diff, false), 2);
    }
    return kTmSubtestPassed;
}

int command_port() {
    ParState& s = st();
    if (s.disconnect_pending) {
        s.disconnect_pending = false;
        prompt(kMsgDisconnect);
    }
    static constexpr int kNames[4] = {28, 29, 30, 31};
    for (int c = 0; c < 16; ++c) {
        outb(s.command, uint8_t(c));
        cl_delay(10);
        // Five bits are compared although only 0 to 15 is written, so bit 4 must read back as 0.
        // With bit 2 stuck high, value 0 reads as 4 and the text gets " INIT".
        uint8_t diff = uint8_t((inb(s.command) & 0x1F) ^ c);
        if (diff) {
            std::string t = s.msg[kMsgCommand];
            for (int b = 0; b < 4; ++b) {
                if (diff & (1 << b)) t += s.msg[kNames[b]];
            }
            return fail(t, 3);
        }
    }
    return kTmSubtestPassed;
}

// Reads the status register at all three known bases, so it serves any unit. Clearing flag tells
// interrupt_test that an interrupt came; 20h to port 20h then ends it at the interrupt controller.
void printer_handler(pcsim::Regs&, const pcsim::Chain&) {
    (void)inb(0x3BD);
    (void)inb(0x379);
    (void)inb(0x279);
    st().flag = 0;
    outb(0x20, 0x20);
    pcsim::sti();
}

int interrupt_test() {
    ParState& s = st();
    if (s.jumper_pending) {
        s.jumper_pending = false;
        prompt(kMsgJumper);
    }
    // 3BCh and 378h use IRQ 7 and 278h uses IRQ 5. The vector is 08h plus the IRQ number, hence
    // 0Fh and 0Dh.
    const bool irq7 = s.irq_index < 2;
    const uint8_t vec = irq7 ? 0x0F : 0x0D;
    pcsim::Machine& m = pcsim::machine();
    pcsim::FarPtr kept_vector = tm_vector_get(vec);
    pcsim::FarPtr stub = m.make_stub(printer_handler);
    tm_vector_put(vec, stub);
    uint8_t kept_mask = inb(0x21);
    // Each way out after this point must call it. The mask and the old vector go back before the
    // stub is freed, so the vector never points at a released stub.
    auto put_back = [&] {
        outb(0x21, kept_mask);
        tm_vector_put(vec, kept_vector);
        m.free_stub(stub);
    };
    outb(s.command, 0x04);
    const uint8_t d = uint8_t(inb(s.command) | 0x14);
    outb(s.command, d);
    // A 0 bit lets an IRQ through: 7Fh leaves only IRQ 7 open and DFh only IRQ 5. The next write
    // ends a leftover interrupt of that level.
    outb(0x21, irq7 ? 0x7F : 0xDF);
    outb(0x20, irq7 ? 0x67 : 0x65);
    s.flag = 0xFF;
    // Bit 2 falls with the interrupt enabled by bit 4. This edge must not raise an interrupt; only
    // the rising one further down may.
    outb(s.command, uint8_t(d & ~0x04));
    spin(3000);
    if (s.flag != 0xFF) {
        put_back();
        return fail(s.msg[kMsgExtra], 4);
    }
    outb(s.command, d);
    spin(9000);
    if (s.flag == 0xFF) {
        put_back();
        return fail(s.msg[kMsgNoIrq], 5);
    }
    // With bit 4 off, the same line is pulsed low and high once more, and now no interrupt may
    // arrive.
    const uint8_t off = uint8_t(d & ~0x10);
    outb(s.command, off);
    s.flag = 0xFF;
    outb(s.command, uint8_t(off & ~0x04));
    outb(s.command, off);
    spin(3000);
    if (s.flag != 0xFF) {
        put_back();
        return fail(s.msg[kMsgTriState], 7);
    }
    (void)inb(s.status);
    put_back();
    return kTmSubtestPassed;
}

pcsim::Regs int17(uint8_t ah, uint8_t al) {
    pcsim::Regs r;
    r.set_ax(uint16_t((ah << 8) | al));
    r.set_dx(uint16_t(st().unit - 1));
    pcsim::intr(0x17, r);
    return r;
}

// The printer takes the place of the plug, so both prompts become due again for the next pass.
int printer_test() {
    ParState& s = st();
    s.jumper_pending = s.disconnect_pending = true;
    prompt(kMsgPrinter);
    outb(s.data, 0);
    int17(0x01, 0);
    cl_delay(4000);
    // A ready printer gives 90h, not busy and selected. If the masked status is 30h, the
    // difference is A0h, the value reported as not connected.
    uint8_t diff = uint8_t((int17(0x02, 0).ah() & 0xB8) ^ 0x90);
    if (diff) return fail(std::string(s.msg[kMsgStatus]) + par_status_bits(s.msg, diff, true), 2);
    for (int k = 32; k < 48; ++k) {
        for (int i = 0; i < 82; ++i) {
            // Each line is 80 characters plus CR and LF and starts one character later than the
            // one before. The highest code is 47 + 79 = 126, so the text stays within printable
            // ASCII.
            uint8_t c = i < 80 ? uint8_t(k + i) : (i == 80 ? 0x0D : 0x0A);
            if (int17(0x00, c).ah() & 0x29) return fail(s.msg[kMsgPrinting], 6);
        }
    }
    return kTmSubtestPassed;
}

// The names are filled in by program_main once the language is known. The command test, which
// wants the port free, stands before the two that want the plug, and the printer test comes last
// because it makes both prompts due again.
tm_subtest subtests[] = {
    {"", 4, "PAR_SUBTEST_DATA_PORT", 1, data_port, 1, 1},
    {"", 5, "PAR_SUBTEST_EXTENDED_MODE", 2, extended_mode, 1, 1},
    {"", 6, "PAR_SUBTEST_COMMAND_PORT", 3, command_port, 1, 0},
    {"", 7, "PAR_SUBTEST_STATUS_PORT", 4, status_port, 1, 0},
    {"", 8, "PAR_SUBTEST_INTERRUPT", 5, interrupt_test, 1, 0},
    {"", 9, "PAR_SUBTEST_PRINTER", 6, printer_test, 1, 0},
};

// Puts C01h back when a run kept it, so a break never leaves the bidirectional mode on.
void par_cleanup() {
    // Until program_main has saved the register, c01 is only its initial 0 and must not be
    // written.
    if (st().c01_kept) outb(kBoardC01, st().c01);
}

}  // namespace

int program_main(int argc, char** argv) {
    ParState& s = st();
    s.msg = module_msgs_load(par_lng_msg, nullptr);
    for (tm_subtest& t : subtests) t.name = s.msg[t.msg];
    tm_cleanup_hook_set(par_cleanup);
    tm_init(argc, argv, "par_tst", 3, s.msg[kMsgDeviceName], 3, "PAR_TST  EISA 1.33  4/12/91\n", subtests, 6,
            nullptr, 0, &s.mode, &s.unit);
    if (s.mode == kTmConfigLine || s.mode == kTmRegistration) {
        bool any = false;
        for (int u = 1; u <= 3; ++u) {
            if (!unit_base(u)) continue;
            any = true;
            if (s.mode == kTmConfigLine)
                tm_stdout(tm_format("PAR %d %s \n", u, "Y"));
            else
                tm_register_device(uint16_t(u), 1, tm_format(s.msg[kMsgUnit], u).c_str());
        }
        if (!any && s.mode == kTmConfigLine) tm_stdout(tm_format("PAR %s \n", "N"));
        if (!any && s.mode == kTmRegistration) tm_register_device(1, 0, s.msg[kMsgDevice]);
        tm_exit(0);
    }
    s.interactive = s.mode == kTmInteractive;
    // The range is checked first, since unit_base would otherwise read a word outside the three
    // entries.
    const uint16_t base = s.unit >= 1 && s.unit <= 3 ? unit_base(s.unit) : 0;
    if (!base) {
        tm_report_error(tm_format(s.msg[kMsgNotConfigured], int(s.unit)).c_str(), 0, 0);
        return 1;
    }
    s.c01 = inb(kBoardC01);
    // Set only after the value is stored, so that a break in between cannot write back an unsaved
    // byte.
    s.c01_kept = true;
    outb(kBoardC01, uint8_t(s.c01 & ~kBidirectional));
    s.data = base;
    s.status = uint16_t(base + 1);
    s.command = uint16_t(base + 2);
    s.irq_index = base == 0x3BC ? 0 : base == 0x378 ? 1 : 2;
    int result = tm_run();
    outb(kBoardC01, s.c01);
    s.c01_kept = false;
    return result;
}
