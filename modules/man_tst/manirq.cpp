// PIC and FAILSAFE: the interrupt controllers' mask registers and one clock interrupt, the EISA
// fail-safe timer's NMI.

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Index 0Bh is sent with bit 7 clear, which also leaves NMI enabled.
uint8_t cmos_b_get() {
    pcsim::outb(0x70, 0x0B);
    return pcsim::inb(0x71);
}

// The walk of 01h, 02h ... 80h through one mask register; the saved mask is back either way.
bool mask_walk(uint16_t port, int error, int msg) {
    // Must be entered with interrupts off, because the walk opens lines: 01h masks IRQ 0 alone. A
    // failure turns them on just for the report and off again for the caller's next walk.
    uint8_t saved = pcsim::inb(port);
    for (int b = 0; b < 8; ++b) {
        uint8_t v = uint8_t(1 << b);
        pcsim::outb(port, v);
        uint8_t got = pcsim::inb(port);
        if (got != v) {
            pcsim::outb(port, saved);
            pcsim::sti();
            man_report(error, tm_format(man_msg(msg), got, v));
            pcsim::cli();
            return false;
        }
    }
    pcsim::outb(port, saved);
    return true;
}

// The stub is built on the first call and reused. The handler masks IRQ 2 itself, so one interrupt
// is enough to end the stream.
pcsim::FarPtr rtc_isr() {
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs&, const pcsim::Chain&) {
            pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) | 0x04));
            ++man_state().rtc_count;
            pcsim::cli();
            // Specific end-of-interrupt commands, slave first: level 0 there is IRQ 8, and level 2
            // on the master is the cascade line.
            pcsim::outb(0xA0, 0x60);
            pcsim::outb(0x20, 0x62);
            pcsim::sti();
        });
    }
    return stub;
}

// Turns the fail-safe NMI off at port 461h, then masks NMI through bit 7 of port 70h, so that the
// source does not keep firing.
pcsim::FarPtr nmi_isr() {
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs&, const pcsim::Chain&) {
            pcsim::cli();
            pcsim::outb(0x461, 0x00);
            ++man_state().nmi_count;
            pcsim::outb(0x70, uint8_t(pcsim::inb(0x70) | 0x80));
        });
    }
    return stub;
}

// Stops early once nmi_isr has counted. man_failsafe ignores the returned value and looks at
// nmi_count instead.
uint16_t man_nmi_wait(uint16_t steps) {
    uint64_t done = pcsim::count_loop(65535, uint32_t(steps) * pcsim::kCyclesNmiWaitStep,
                                      [] { return man_state().nmi_count != 0; });
    return uint16_t(65535 - done);
}

}  // namespace

int man_pic() {
    break_disable();
    uint8_t b = cmos_b_get();
    // Bit 6 enables the clock's periodic interrupt. It stays off until rtc_isr is installed and
    // goes off again before the old vector returns.
    cl_cmos_put(0x0B, uint8_t(b & ~0x40));

    // The reports of a data path come after the mask is back and interrupts are on.
    pcsim::cli();
    bool master = mask_walk(0x21, 6, kMsgPic1Path);
    bool slave = mask_walk(0xA1, 7, kMsgPic2Path);
    pcsim::sti();

    pcsim::FarPtr kept = pcsim::doscall::get_vector(0x70);
    pcsim::doscall::set_vector(0x70, rtc_isr());
    man_mask_set(0x21, 0x04);

    b = cmos_b_get();
    cl_cmos_put(0x0B, uint8_t(b | 0x40));
    pcsim::cli();
    pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) & ~0x04));
    pcsim::outb(0xA1, uint8_t(pcsim::inb(0xA1) & ~0x01));
    // Cleared while interrupts are still off, so only interrupts from the window that opens next
    // are counted.
    man_state().rtc_count = 0;
    pcsim::sti();
    loop_delay(7);
    pcsim::cli();
    uint16_t count = man_state().rtc_count;
    pcsim::sti();

    b = cmos_b_get();
    cl_cmos_put(0x0B, uint8_t(b & ~0x40));
    pcsim::doscall::set_vector(0x70, kept);
    // The handler left IRQ 2 masked; without this the slave controller's lines would stay cut off.
    man_mask_clear(0x21, 0x04);
    break_enable();
    if (count == 0) {
        man_report(5, man_msg(kMsgPicFunctional));
        return kTmSubtestFailed;
    }
    return master && slave ? kTmSubtestPassed : kTmSubtestFailed;
}

int man_failsafe() {
    break_disable();
    man_state().nmi_count = 0;
    pcsim::FarPtr kept = pcsim::doscall::get_vector(0x02);
    pcsim::doscall::set_vector(0x02, nmi_isr());
    uint8_t p61 = pcsim::inb(0x61);
    // Setting bits 2 and 3 disables the parity and channel-check NMIs, so these do not get counted
    // as the fail-safe timer's.
    pcsim::outb(0x61, uint8_t((p61 & 0x0F) | 0x0C));
    uint8_t p70 = pcsim::inb(0x70);
    pcsim::outb(0x70, uint8_t(p70 & 0x7F));
    man_mask_set(0x21, 0x03);

    // Timer 0 serves as the stopwatch: mode 3, full count of 65536.
    pcsim::outb(0x43, 0x36);
    pcsim::outb(0x40, 0x00);
    pcsim::outb(0x40, 0x00);
    pcsim::outb(0x4B, 0x20);
    // Only the high byte is loaded, so the fail-safe count is 1000h = 4096. It runs at a quarter
    // of timer 0's clock, which makes 16384 timer 0 clocks; mode 3 steps by two, so timer 0 falls
    // by 32768 to about 8000h, the middle of the range accepted below.
    pcsim::outb(0x48, 0x10);
    uint8_t p461 = uint8_t(pcsim::inb(0x461) & 0x0F);
    pcsim::outb(0x461, uint8_t(p461 | 0x04));
    pcsim::outb(0x461, 0x04);

    man_nmi_wait(7);
    // Latches timer 0; the low byte must be read first, though only the high one is judged.
    pcsim::outb(0x43, 0x00);
    (void)pcsim::inb(0x40);
    uint8_t high = pcsim::inb(0x40);

    // Vector, ports and masks are put back before either verdict, so the reports run on a normal
    // machine.
    man_mask_clear(0x21, 0x03);
    pcsim::doscall::set_vector(0x02, kept);
    pcsim::outb(0x461, p461);
    pcsim::outb(0x61, uint8_t(p61 & 0x0F));
    pcsim::outb(0x70, p70);
    break_enable();
    if (man_state().nmi_count == 0) {
        man_report(8, man_msg(kMsgFailsafeNoNmi));
        return kTmSubtestFailed;
    }
    if (high < 0x70 || high > 0x90) {
        man_report(9, man_msg(kMsgFailsafe));
        return kTmSubtestFailed;
    }
    return kTmSubtestPassed;
}
