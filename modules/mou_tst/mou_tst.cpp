// MOU_TST.EXE: a pointing device on the keyboard controller's aux port: detection, the controller's
// and the device's self tests with a series of device commands, IRQ 12 by the command byte, and
// an operator test moving an on-screen mouse onto PASS or Fail.
#include "modules/mou_tst/mou_tst.hpp"

#include <cstdint>

#include "apps/testhub/screen_save.hpp"
#include "console/clvideo.hpp"
#include "graphics/gfx.hpp"
#include "modules/mou_tst/kbcwait.hpp"
#include "modules/vid_tst/vid_shared.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

namespace {

using pcsim::inb;
using pcsim::outb;

constexpr uint16_t kData = 0x60, kCommand = 0x64;

enum : int {
    kMsgDevice = 0,
    kMsgClickMove = 3,
    kMsgScaling = 4,
    kMsgSampling = 5,
    kMsgExtraIrq = 7,
    kMsgNoIrq = 8,
    kMsgController = 9,
    kMsgSelfTest = 10,
    kMsgAbsent = 11,
    kMsgFail = 13,
    kMsgPass = 14,
};

constexpr uint8_t kSampleRates[] = {10, 20, 40, 60, 80, 100, 200};

// State shared by the subtests and the interrupt handler. program_main sets msg, tm_init fills
// mode and unit, and mou_detect sets loopback, which the self test and the handler rely on.
struct MouState {
    const char* const* msg = nullptr;
    int16_t mode = 0;
    uint16_t unit = 1;
    bool loopback = false;
    // 1 means that no interrupt has come since interrupt_test set it; the handler overwrites it.
    // It is volatile because it changes behind the waiting code.
    volatile uint8_t irq_byte = 1;
    uint8_t packet[3] = {};
};

MouState& st() {
    static MouState s;
    return s;
}

void report(int message, uint16_t error, int may_continue = 0) {
    tm_report_error(st().msg[message], error, may_continue);
}

// 60h then the byte, each after the input buffer emptied; false when the controller keeps it full.
bool write_command_byte(uint8_t value) {
    if (!kbc_wait_input_empty()) return false;
    outb(kCommand, 0x60);
    if (!kbc_wait_input_empty()) return false;
    outb(kData, value);
    return true;
}

int mou_cmdbyte_off() {
    // 74h leaves bits 0 and 1 clear, so neither keyboard nor mouse bytes raise an interrupt and
    // the polling code gets them itself. On failure interrupts go back on before the report, since
    // self_test calls this after cli.
    if (write_command_byte(0x74)) return 1;
    pcsim::sti();
    report(kMsgController, 1);
    return 0;
}

int mou_cmdbyte_restore() {
    uint8_t system_flag = inb(kCommand) & 0x04;
    // Bit 2 is the system flag in both the status and the command byte, so it is carried over: 43h
    // becomes 47h when it is set. Bits 0 and 1 turn both interrupts on again.
    if (write_command_byte(uint8_t(0x43 | system_flag))) return 1;
    report(kMsgController, 1, 1);
    return 0;
}

// D4h sends the next byte written to port 60h to the mouse instead of the keyboard. Time-outs are
// not reported here; they show up when the expected answer does not come.
void mou_aux_send(uint8_t byte) {
    kbc_wait_input_empty();
    outb(kCommand, 0xD4);
    kbc_wait_input_empty();
    outb(kData, byte);
}

// A time-out needs no case of its own: port 60h is read anyway and a wrong value fails. Failure
// does all the clean-up, with interrupts on, command byte restored and error 2 reported, so
// callers just return.
int mou_aux_expect(uint8_t byte) {
    kbc_wait_aux_output();
    if (inb(kData) == byte) return 1;
    pcsim::sti();
    mou_cmdbyte_restore();
    report(kMsgSelfTest, 2);
    return 0;
}

int mou_aux_cmd(uint8_t byte) {
    mou_aux_send(byte);
    return mou_aux_expect(0xFA);
}

int mou_aux_reset() {
    mou_aux_send(0xFF);
    // A reset is answered by FAh, AAh for a good self test and the device id 00h. The chain stops
    // at the first wrong byte, so only one error is reported.
    return mou_aux_expect(0xFA) && mou_aux_expect(0xAA) && mou_aux_expect(0x00);
}

// E9h returns an acknowledge, then status, resolution and sample rate. After E6h only the status
// matters, where bit 4 still set means 2:1 scaling; after F3h the resolution is skipped and the
// rate compared with value.
int mou_status_check(uint8_t command, uint8_t value) {
    mou_aux_send(0xE9);
    if (!mou_aux_expect(0xFA)) return 0;
    kbc_wait_aux_output();
    uint8_t status = inb(kData);
    auto fail = [](int message, uint16_t error) {
        pcsim::sti();
        mou_cmdbyte_restore();
        report(message, error);
        return 0;
    };
    if (command == 0xE6 && (status & 0x10)) return fail(kMsgScaling, 3);
    if (command == 0xF3) {
        kbc_wait_aux_output();
        (void)inb(kData);
        kbc_wait_aux_output();
        if (inb(kData) != value) return fail(kMsgSampling, 4);
    }
    return 1;
}

int mou_packet_read() {
    mou_aux_send(0xEB);
    kbc_wait_aux_output();
    if (inb(kData) != 0xFA) return 0;
    for (uint8_t& b : st().packet) {
        kbc_wait_aux_output();
        b = inb(kData);
    }
    return 1;
}

int int11() {
    pcsim::Regs r;
    pcsim::intr(0x11, r);
    return r.ax();
}

int mou_detect() {
    MouState& s = st();
    kbc_flush_wait();
    mou_cmdbyte_off();
    kbc_wait_input_empty();
    outb(kCommand, 0xCF);
    kbc_wait_input_empty();
    outb(kCommand, 0x83);
    // A controller without the maker's commands answers nothing: the equipment bit alone decides,
    // as for a non-zero answer (a stale 00h in port 60h must not read as a plug).
    const bool answered = kbc_wait_output_full();
    const uint8_t answer = inb(kData);
    s.loopback = answered && answer == 0x00;
    // Bit 2 of the INT 11h equipment word reports a pointing device. A loopback plug counts as
    // present even when that bit is clear.
    if (!s.loopback && !(int11() & 0x04)) {
        mou_cmdbyte_restore();
        return 0;
    }
    mou_cmdbyte_restore();
    return 1;
}

int self_test() {
    // With interrupts on, the keyboard handler could take answers from port 60h before the polling
    // code reads them. Every way out turns them on again, some of them inside the helpers that
    // report the error.
    pcsim::cli();
    auto controller_error = [] {
        pcsim::sti();
        report(kMsgController, 1);
        return kTmSubtestFailed;
    };
    if (!kbc_flush_wait()) return controller_error();
    if (!mou_cmdbyte_off()) return kTmSubtestFailed;
    kbc_wait_input_empty();
    outb(kCommand, 0xAA);
    kbc_wait_output_full();
    // AAh is the controller's own self test and 55h its good answer; a silent controller fails
    // here too, after the wait runs out.
    if (inb(kData) != 0x55) {
        mou_cmdbyte_restore();
        return controller_error();
    }
    // A plug cannot answer mouse commands, so the test ends with the controller's result.
    if (st().loopback) {
        mou_cmdbyte_restore();
        pcsim::sti();
        return kTmSubtestPassed;
    }
    // E7h selects 2:1 scaling first so that E6h has something to undo; otherwise a mouse stuck at
    // 2:1 is the only fault this order has to expose.
    if (!mou_aux_reset() || !mou_aux_cmd(0xE7) || !mou_aux_cmd(0xE6) || !mou_status_check(0xE6, 0))
        return kTmSubtestFailed;
    for (uint8_t rate : kSampleRates) {
        if (!mou_aux_cmd(0xF3) || !mou_aux_cmd(rate) || !mou_status_check(0xF3, rate))
            return kTmSubtestFailed;
    }
    kbc_wait_input_empty();
    // A9h tests the aux lines, and 00h means no fault.
    outb(kCommand, 0xA9);
    kbc_wait_output_full();
    const uint8_t interface = inb(kData);
    pcsim::sti();
    mou_cmdbyte_restore();
    if (interface == 0x00) return kTmSubtestPassed;
    report(kMsgSelfTest, 2);
    return kTmSubtestFailed;
}

void aux_irq_handler(pcsim::Regs&, const pcsim::Chain&) {
    MouState& s = st();
    uint8_t b = inb(kData);
    // 0 stands for the expected interrupt. IRQ 12 comes through the second interrupt controller,
    // so both need an end of interrupt, A0h before 20h.
    s.irq_byte = (s.loopback || b == 0xFA) ? 0 : b;
    outb(0xA0, 0x20);
    outb(0x20, 0x20);
    pcsim::sti();
}

// Resets the mouse twice. With interrupts off in the command byte, irq_byte must stay 1; with them
// on, it must end at 0. A reset answered FAh, AAh, 00h takes it through 0, AAh and 0.
int interrupt_test() {
    MouState& s = st();
    pcsim::Machine& m = pcsim::machine();
    const pcsim::FarPtr kept = tm_vector_get(0x74);
    const pcsim::FarPtr stub = m.make_stub(aux_irq_handler);
    tm_vector_put(0x74, stub);
    const uint8_t kept_mask = inb(0xA1);
    // EFh unmasks only bit 4, IRQ 12, on the second controller; 64h then ends any IRQ 12 still
    // marked as in service there.
    outb(0xA1, 0xEF);
    outb(0xA0, 0x64);
    // The stub is freed last, once vector 74h no longer points to it.
    auto put_back = [&] {
        outb(0xA1, kept_mask);
        tm_vector_put(0x74, kept);
        m.free_stub(stub);
    };
    mou_cmdbyte_off();
    s.irq_byte = 1;
    mou_aux_send(0xFF);
    cl_delay(1000);
    if (s.irq_byte != 1) {
        kbc_flush_wait();
        put_back();
        mou_cmdbyte_restore();
        report(kMsgExtraIrq, 5);
        return kTmSubtestFailed;
    }
    (void)inb(kData);
    // Drops what is left of the first reset's answer before interrupts are allowed.
    kbc_flush_wait();
    s.irq_byte = 1;
    mou_cmdbyte_restore();
    mou_aux_send(0xFF);
    kbc_wait_aux_output();
    cl_delay(1000);
    kbc_wait_aux_output();
    (void)inb(kData);
    kbc_wait_aux_output();
    (void)inb(kData);
    kbc_flush_wait();
    put_back();
    if (s.irq_byte == 0) return kTmSubtestPassed;
    report(kMsgNoIrq, 6);
    return kTmSubtestFailed;
}

// Port 3DAh bit 3: the end of vertical retrace, then its start.
void retrace_wait() {
    // Leaving a retrace already under way makes the return fall at the start of one, with its full
    // length left for drawing.
    while (inb(0x3DA) & 0x08) {
    }
    while (!(inb(0x3DA) & 0x08)) {
    }
}

void draw_fields() {
    const char* const* msg = st().msg;
    gfx_color(0x2A2A);
    cl_str_ctr("ESC = FAIL", 0x07, 23);
    cl_str_attr_put(msg[kMsgPass], 0x07, 14, 14);
    cl_str_attr_put(msg[kMsgFail], 0x07, 14, 54);
    gfx_rectangle(kGfxBorder, 130, 92, 190, 105);
    gfx_rectangle(kGfxBorder, 450, 92, 510, 105);
}

// Body and cross take the colour set by the caller. The left button fills on status bit 0, the
// right one on bit 1.
void draw_mouse(int x, int y, uint8_t status) {
    gfx_rectangle(kGfxBorder, x, y, x + 60, y + 30);
    gfx_moveto(x + 25, y + 22);
    gfx_lineto(x + 35, y + 22);
    gfx_moveto(x + 30, y + 19);
    gfx_lineto(x + 30, y + 25);
    gfx_color(10);
    gfx_rectangle((status & 0x01) ? kGfxFill : kGfxBorder, x + 2, y + 2, x + 28, y + 15);
    gfx_color(12);
    gfx_rectangle((status & 0x02) ? kGfxFill : kGfxBorder, x + 32, y + 2, x + 58, y + 15);
}

// A waiting key, read: its character, 255 for an extended key, -1 when none waits.
int key_waiting() {
    pcsim::Regs r;
    r.set_ah(0x01);
    pcsim::intr(0x16, r);
    if (r.zf()) return -1;
    r.set_ah(0x00);
    pcsim::intr(0x16, r);
    // Extended keys have character 0, so 255 keeps them apart from both -1 and Esc.
    return r.al() ? r.al() : 255;
}

// The loop of the operator test; true when the mouse was clicked on PASS.
bool click_move_loop() {
    MouState& s = st();
    int x = 320, y = 100;
    uint8_t last = 0;
    for (;;) {
        cl_delay(1);
        if (key_waiting() == 0x1B) return false;
        // 54h opens the mouse and shuts the keyboard, so no key code lands in the packet; 45h lets
        // the keyboard work again until the next round.
        write_command_byte(0x54);
        mou_packet_read();
        write_command_byte(0x45);
        const uint8_t status = s.packet[0];
        // Redraws only on movement or a button change. Since bit 3 of a PS/2 status byte is set,
        // the first packet differs from last = 0 and draws the picture.
        if (s.packet[1] == 0 && s.packet[2] == 0 && status == last) continue;
        gfx_color(0);
        retrace_wait();
        gfx_rectangle(kGfxFill, x, y, x + 60, y + 30);
        draw_fields();
        retrace_wait();
        // Movement is 9-bit two's complement with the signs in bits 4 and 5, and mouse y grows
        // upwards. A move by -190, 20 arrives as 66 with bit 4 set and 20: x = 320 + 66 - 256 =
        // 130, y = 100 - 20 = 80.
        x += s.packet[1] - ((status & 0x10) ? 256 : 0);
        y += (status & 0x20) ? 256 - s.packet[2] : -s.packet[2];
        // 579 + 60 and 169 + 30 keep the picture inside 640 x 200.
        x = x < 0 ? 0 : x > 579 ? 579 : x;
        y = y < 0 ? 0 : y > 169 ? 169 : y;
        gfx_color(0x2A2A);
        draw_mouse(x, y, status);
        // The ranges are for the top left corner but test the cross at x + 30, y + 22: 100-160
        // becomes 130-190 and 70-83 becomes 92-105, which is the PASS box.
        if ((status & 0x03) && y >= 70 && y < 84) {
            if (x >= 100 && x <= 160) return true;
            if (x >= 420 && x <= 480) return false;
        }
        last = status;
    }
}

int click_move() {
    saved_screen screen;
    // Saved before the mode change wipes the text, and restored only after cl_vid_begin.
    screen_save(&screen);
    gfx_mode_set(0x0E);
    gfx_bkcolor(0x2A0000);
    const bool passed = click_move_loop();
    mou_cmdbyte_restore();
    cl_vid_begin();
    screen_restore(&screen);
    if (passed) return kTmSubtestPassed;
    report(kMsgClickMove, 1);
    return kTmSubtestFailed;
}

// Names stay empty until program_main fills them from the second field, as the language is known
// only at run time.
tm_subtest subtests[] = {
    {"", 2, "MOU_SUBTEST_SELF_TEST", 1, self_test, 1, 1},
    {"", 6, "MOU_SUBTEST_INTERRUPT_TEST", 2, interrupt_test, 1, 1},
    {"", 3, "MOU_SUBTEST_CLICK_MOVE", 3, click_move, 1, 0},
};

// Each subtest puts back what it changed; nothing stays changed between them.
void mou_cleanup() {}

}  // namespace

int program_main(int argc, char** argv) {
    MouState& s = st();
    s.msg = module_msgs_load(mou_lng_msg, nullptr);
    tm_cleanup_hook_set(mou_cleanup);
    tm_init(argc, argv, "mou_tst", 10, s.msg[kMsgDevice], 1, "MOU_TST 2.00  4/12/91\n", subtests, 3, nullptr,
            0, &s.mode, &s.unit);
    if (s.mode == kTmConfigLine) {
        if (!mou_detect())
            tm_stdout(tm_format("MOU %s\n", "N"));
        else if (s.loopback)
            tm_stdout(tm_format("MOU %s %s\n", "Y", "loopback"));
        else
            tm_stdout(tm_format("MOU %s\n", "Y"));
        tm_exit(0);
    }
    if (s.mode == kTmRegistration) {
        tm_register_device(1, uint16_t(mou_detect()), s.msg[kMsgDevice]);
        tm_exit(0);
    }
    for (tm_subtest& t : subtests) t.name = s.msg[t.msg];
    // The operator test waits for the operator without end: not in a batch run.
    if (s.mode != kTmInteractive) subtests[2].available = 0;
    // Detection must come before tm_run because it sets loopback for the subtests.
    if (!mou_detect()) {
        report(kMsgAbsent, 0);
        tm_exit(1);
    }
    tm_exit(tm_run());
}
