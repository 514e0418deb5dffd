/*
 * Drives a floppy-tape unit through the diskette controller and DMA ports, keeping its state in
 * one static record that foreground code shares with the interrupt and timer-tick handlers. A
 * typical operation selects the unit, which installs the hooks, arms `done` and `countdown`, sends
 * command bytes by polling, waits for the interrupt and deselects, which removes the hooks. Reads,
 * writes and formats are split: the start leaves the unit selected with the transfer pending, and
 * ftu_drv_wait_end collects the result. ftu_drv_init must run first, because command sending and
 * delays depend on its calibrated loop counts.
 */
#include "modules/ftu_tst/ftu_drv.hpp"

#include <cstring>

#include "modules/ftu_tst/ftu_logic.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"

namespace {

using pcsim::FarPtr;
using pcsim::inb;
using pcsim::outb;

// Page register ports indexed by DMA channel, so channel 2 uses 81h. The page supplies address
// bits 16-23, which the channel's 16-bit address counter does not hold.
constexpr uint8_t kPagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

// The AT's controller at 3F2h-3F7h on IRQ 6 and DMA channel 2.
FtuControllerInfo standard_controller() {
    FtuControllerInfo c{};
    c.dor = 0x3F2;
    c.msr = 0x3F4;
    c.data = 0x3F5;
    c.ccr = 0x3F7;
    c.dma_channel = 2;
    c.page_port = 0x81;
    c.irq = 6;
    c.segment_timeout = 162;
    return c;
}

// The interrupt and tick handlers reach this record through d() too, so the two fields they change
// while foreground loops poll them are volatile.
struct Driver {
    FtuControllerInfo c = standard_controller();
    // True until reset() has judged the controller's answer to the configure command, so that
    // `enhanced` is decided once per identification.
    bool detect_enhanced = true;
    // Records that configuration byte 13h was loaded and accepted. ftu_drv_format_start clears it
    // after loading 30h, which tells transfer_start to load 13h again.
    bool config_a = false;
    // Two-bit code as the data-rate register takes it: 0 is 500 kbps, 1 is 300, 2 is 250 and 3 is
    // 1 Mbps.
    uint8_t rate_code = 2;
    bool rate_switch = true;
    uint8_t bios_rate = 0;
    uint16_t step_pause = 6;
    uint8_t gap = 23;
    uint8_t filler = 0;
    uint16_t recal_timeout = 36;
    int unit = 0;
    // The cylinder the controller believes it is on, from its last accepted sense. step() computes
    // the next seek from it, so it must return to 0 with a controller reset.
    uint8_t pcn = 0;
    // Time left in timer ticks of about 55 ms. It falls only while the hooks are installed and
    // interrupts are enabled.
    volatile uint16_t countdown = 0;
    // Must be cleared before a command is sent; clearing it afterwards could lose an interrupt
    // that had already arrived.
    volatile bool done = false;
    uint16_t result_code = 0;
    bool resetting = false;
    int senses = 0;
    bool pending = false;
    uint16_t pend_first = 0, pend_count = 0;
    // Result bytes in the controller's order: ST0, ST1, ST2, C, H, R, N.
    uint8_t result[7] = {};
    uint8_t last[7] = {};
    // With last_done, the outcome that ftu_drv_wait_end gives again when it is called with nothing
    // pending.
    uint16_t last_code = 0;
    uint16_t last_done = 0;
    // Hooks.
    bool saved = false;
    // A flag, not a nesting count: one remove_hooks() undoes any number of install_hooks() calls.
    bool hooked = false;
    FarPtr old_irq, old_1c, old_13, old_40;
    FarPtr irq_stub, tick_stub, int13_stub, int40_stub;
    uint8_t old_mask = 0;
};

Driver& d() {
    static Driver drv;
    return drv;
}

// IRQ 0-7 map to vectors 08h-0Fh and IRQ 8-15 to 70h-77h, so IRQ 6 gives 0Eh and IRQ 10 gives 72h.
uint8_t vector_of_irq(int irq) {
    return uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq);
}

uint16_t mask_port(int irq) {
    return irq < 8 ? 0x21 : 0xA1;
}

void count(uint32_t iterations) {
    if (iterations) pcsim::count_loop(iterations, pcsim::kCyclesCountedLoopStep);
}

// per_ms is 0 until calibrate() has run, and until then this returns without delay.
void wait_ms(uint32_t ms) {
    count(d().c.per_ms * ms);
}

// Polls the main status register for at most per_ms rounds until bit 7 (ready) is set and bit 6
// (direction) is clear, which means that the controller accepts a byte. False means that the byte
// was not written.
bool send(uint8_t v) {
    Driver& s = d();
    count(s.c.per_byte);
    for (uint32_t i = 0; i < s.c.per_ms; ++i) {
        uint8_t msr = inb(s.c.msr);
        if ((msr & 0xC0) == 0x80) {
            outb(s.c.data, v);
            return true;
        }
        // The controller is offering a result byte instead. Reading and dropping it drains a
        // leftover result phase that would otherwise block the new command.
        if ((msr & 0xC0) == 0xC0) (void)inb(s.c.data);
        pcsim::counted_poll_round();
    }
    return false;
}

// A rising edge of port 3F0h bit 2 (the index), waited for while the tick countdown lasts.
void wait_index() {
    Driver& s = d();
    // Starting from the present level means that an index already high does not count; the line
    // must fall and rise again.
    bool was = inb(0x3F0) & 0x04;
    // The countdown is lowered by an interrupt, so with interrupts off a missing index would hold
    // this loop for good.
    pcsim::sti();
    while (s.countdown) {
        bool now = inb(0x3F0) & 0x04;
        if (now && !was) return;
        was = now;
        pcsim::counted_poll_round();
    }
}

// The command bytes; with `index_sync` the last waits for the index.
uint16_t send_all(const uint8_t* bytes, int n, bool index_sync = false) {
    for (int i = 0; i < n; ++i) {
        // The controller starts executing once it has the last byte, so holding back that one
        // alone aligns the command with the index. If the countdown runs out first, the byte is
        // sent all the same.
        if (index_sync && i == n - 1) wait_index();
        if (!send(bytes[i])) return ftu_code::kNotTaken;
    }
    return 0;
}

// Waits a bounded number of polls for the ready bit, then requires ready and direction together
// before each byte. On kNoResult the bytes read so far are already in `out`, and the rest keep
// their old contents, which lets callers preset a default.
uint16_t results(uint8_t* out, int n) {
    Driver& s = d();
    int polls = 0;
    while (!(inb(s.c.msr) & 0x80)) {
        if (++polls >= 4095) return ftu_code::kNotReady;
        pcsim::counted_poll_round();
    }
    for (int i = 0; i < n; ++i) {
        if ((inb(s.c.msr) & 0xC0) != 0xC0) return ftu_code::kNoResult;
        out[i] = inb(s.c.data);
        count(2 * s.c.per_byte);
    }
    return 0;
}

// The controller's interrupt: results of a finished command, or a sense for a seek or a reset.
void interrupt_handler(pcsim::Regs&, const pcsim::Chain&) {
    Driver& s = d();
    // Bit 4, command in progress, stays set while result bytes wait to be read. Seeks and resets
    // finish without it and need SENSE INTERRUPT STATUS to acknowledge them.
    if (inb(s.c.msr) & 0x10) {
        results(s.result, 7);
        s.result_code = 0;
        s.done = true;
    } else {
        // 80h is also what the controller answers when no interrupt is left to sense, so a failed
        // exchange ends the loop in the same way.
        uint8_t r[2] = {0x80, 0};
        do {
            const uint8_t sense = 0x08;
            send_all(&sense, 1);
            // After a reset the controller reports its four drives one by one, so sensing repeats
            // until it answers 80h or five senses have been made.
            results(r, 2);
        } while (s.resetting && ++s.senses < 5 && (r[0] & 0xC0) != 0x80);
        s.done = true;
        // ST0 bit 5 is seek end; without it the interrupt does not complete a seek or recalibrate.
        if (!(r[0] & 0x20)) {
            s.done = false;  // not the interrupt awaited
        } else if ((r[0] & 0xF0) == 0x70) {
            // ST0 of 7xh is an abnormal end with seek end and equipment check, as when a
            // recalibrate finds no track 0. `pcn` keeps its old value.
            s.result_code = ftu_code::kEquipCheck;
        } else {
            s.pcn = r[1];
            s.result_code = 0;
        }
    }
    if (s.c.irq >= 8) {  // the slave's line, then the master's cascade line
        outb(0xA0, uint8_t(0x60 | (s.c.irq & 7)));
        outb(0x20, 0x62);
    } else {
        outb(0x20, uint8_t(0x60 | s.c.irq));
    }
}

void tick_handler(pcsim::Regs& r, const pcsim::Chain& chain) {
    Driver& s = d();
    // The BIOS tick counts this byte down and stops the diskette motors at zero. Refilling it on
    // each tick keeps the BIOS from writing the output register during a long operation.
    pcsim::pokeb({0x40, 0x40}, 0xFF);
    // Stopping at zero keeps the 16-bit count from wrapping round to a wait of 65535 ticks.
    if (s.countdown) s.countdown = uint16_t(s.countdown - 1);
    chain(r);
}

// INT 13h and 40h while a unit is selected: diskette calls refused, hard-disk calls passed on.
void refuse(pcsim::Regs& r) {
    // A reset request is reported as successful though nothing is done; other functions get status
    // 01h with carry set.
    if (r.ah() == 0x00) {
        r.set_ah(0);
        r.set_cf(false);
    } else {
        r.set_ah(0x01);
        r.set_cf(true);
    }
}

// Vectors are read and stubs made at the first call after ftu_drv_init; later calls reuse them and
// do nothing while `hooked` is set.
void install_hooks() {
    Driver& s = d();
    pcsim::Machine& m = pcsim::machine();
    const uint8_t vec = vector_of_irq(s.c.irq);
    if (!s.saved) {
        s.old_irq = m.vector(vec);
        s.old_1c = m.vector(0x1C);
        s.old_13 = m.vector(0x13);
        s.old_40 = m.vector(0x40);
        s.irq_stub = m.make_stub(interrupt_handler);
        s.tick_stub = m.make_stub(tick_handler, s.old_1c);
        s.int13_stub = m.make_stub(
            [](pcsim::Regs& r, const pcsim::Chain& chain) {
                if (r.dl() <= 3)
                    refuse(r);
                else
                    chain(r);
            },
            s.old_13);
        // A hard-disk BIOS moves the diskette service to INT 40h, so there are no hard-disk calls
        // here to pass on.
        s.int40_stub = m.make_stub([](pcsim::Regs& r, const pcsim::Chain&) { refuse(r); });
        s.saved = true;
    }
    if (s.hooked) return;
    // Interrupts stay off until vectors, mask and BIOS data agree, so that none arrives in a
    // half-changed state. popf restores the caller's interrupt flag instead of forcing it on.
    uint32_t f = pcsim::pushf();
    pcsim::cli();
    m.set_vector(vec, s.irq_stub);
    m.set_vector(0x1C, s.tick_stub);
    m.set_vector(0x13, s.int13_stub);
    m.set_vector(0x40, s.int40_stub);
    s.old_mask = inb(mask_port(s.c.irq));
    // A clear bit enables the line: for IRQ 6, bit 6 is cleared and the other lines keep their
    // state.
    outb(mask_port(s.c.irq), uint8_t(s.old_mask & ~(1 << (s.c.irq & 7))));
    pcsim::pokeb({0x40, 0x40}, 0xFF);
    pcsim::pokeb({0x40, 0x3F}, 0x00);
    // With the driver on other ports, bit 3 is cleared at the standard controller, which cuts off
    // its interrupt and DMA request. remove_hooks() writes 0Ch to open them again.
    if (s.c.dor != 0x3F2) outb(0x3F2, 0x04);
    s.hooked = true;
    pcsim::popf(f);
}

void remove_hooks() {
    Driver& s = d();
    if (!s.hooked) return;
    pcsim::Machine& m = pcsim::machine();
    uint32_t f = pcsim::pushf();
    pcsim::cli();
    // The old mask goes back first, before the vector that served the line is taken away.
    outb(mask_port(s.c.irq), s.old_mask);
    m.set_vector(vector_of_irq(s.c.irq), s.old_irq);
    m.set_vector(0x1C, s.old_1c);
    m.set_vector(0x13, s.old_13);
    m.set_vector(0x40, s.old_40);
    // Masks the DMA channel so that no further request can move memory once the driver has let go.
    outb(0x0A, uint8_t(0x04 | (s.c.dma_channel & 3)));
    if (s.c.dor != 0x3F2) {
        outb(s.c.dor, 0x04);
        outb(0x3F2, 0x0C);
    }
    s.hooked = false;
    pcsim::popf(f);
}

void write_ccr(uint8_t code) {
    Driver& s = d();
    outb(s.c.ccr65 ? 0x65 : s.c.ccr, code);
}

// Hooks the machine, sets the data rate, then turns on the unit's motor and select bits. It must
// be paired with deselect(), or diskette calls stay refused.
void select(int unit) {
    Driver& s = d();
    install_hooks();
    s.unit = unit;
    if (s.rate_switch) {
        uint32_t f = pcsim::pushf();
        pcsim::cli();
        s.bios_rate = pcsim::peekb({0x40, 0x8B});
        // Bits 7-6 of 40:8B hold the BIOS's last data rate. With 15h there and rate code 3 the
        // byte becomes D5h, so the BIOS's record matches the register.
        pcsim::pokeb({0x40, 0x8B}, uint8_t((s.bios_rate & 0x3F) | s.rate_code << 6));
        write_ccr(s.rate_code);
        pcsim::popf(f);
    }
    // Motor bit, drive number, and 0Ch for "not in reset" and "DMA and interrupt enabled": unit 1
    // gives 20h | 01h | 0Ch = 2Dh.
    uint8_t v = uint8_t((0x10 << unit) | unit | 0x0C);
    if (s.c.second_dor) {
        // Units 2 and 3 are selected through the second output register at 372h; the other
        // register gets 0Ch, so both do not select at once.
        if (unit >= 2) {
            outb(0x372, v);
            outb(s.c.dor, 0x0C);
        } else {
            outb(0x372, 0x0C);
            outb(s.c.dor, v);
        }
    } else {
        outb(s.c.dor, v);
    }
}

// Turns the motor off but keeps the controller out of reset, puts the rate back to 250 kbps (code
// 2) in both register and BIOS byte, and unhooks last.
void deselect() {
    Driver& s = d();
    if (s.c.second_dor) outb(0x372, 0);
    outb(s.c.dor, uint8_t(s.unit | 0x0C));
    if (s.rate_switch) {
        uint32_t f = pcsim::pushf();
        pcsim::cli();
        pcsim::pokeb({0x40, 0x8B}, uint8_t((s.bios_rate & 0x3F) | 0x80));
        write_ccr(2);
        pcsim::popf(f);
    }
    remove_hooks();
}

// The caller must have cleared `done` and set `countdown` before sending the command. `done` is
// tested first, so a completion on the last tick wins over the timeout. A return of 0 means that
// the interrupt came; data commands still need their status bytes decoded.
uint16_t wait_irq() {
    Driver& s = d();
    pcsim::sti();
    for (;;) {
        if (s.done) {
            s.countdown = 0;
            return s.result_code;
        }
        if (s.countdown == 0) return ftu_code::kTimeout;
        pcsim::count_loop(1u << 20, pcsim::kCyclesEventPoll, [&s] { return s.done || s.countdown == 0; });
    }
}

// The last byte, 02h, sets the shortest head load time and leaves the non-DMA bit clear, so data
// moves through the DMA channel.
uint16_t specify(uint8_t srt) {
    const uint8_t b[3] = {0x03, srt, 0x02};
    return send_all(b, 3);
}

// A controller that knows this command returns nothing, so `r` stays 0; one that does not answers
// with the invalid-command status 80h. reset() tells the two apart by the top two bits.
uint16_t config_bytes(uint8_t third) {
    const uint8_t b[4] = {0x13, 0x60, third, 0x00};
    uint8_t r = 0;
    if (send_all(b, 4)) return ftu_code::kNotTaken;
    results(&r, 1);
    return r;
}

// Pulses the reset bit low for 1 ms, collects the resulting interrupts and restores the settings
// that a reset may lose. The hooks must be installed, since the wait depends on both the interrupt
// and the tick.
uint16_t reset() {
    Driver& s = d();
    outb(s.c.dor, uint8_t(s.unit | 0x08));
    wait_ms(1);
    s.done = false;
    // Set before the reset bit is released, because the interrupt can follow at once and the
    // handler must know to sense repeatedly.
    s.resetting = true;
    s.senses = 0;
    outb(s.c.dor, uint8_t(s.unit | 0x0C));
    // The drive reports after a reset, C0h to C3h, lack the seek-end bit, so the handler leaves
    // `done` clear and the three ticks commonly run out. A timeout is therefore a normal end here,
    // while an equipment check starts another wait.
    for (;;) {
        s.countdown = 3;
        uint16_t code = wait_irq();
        if (code == 0 || code == ftu_code::kTimeout) break;
    }
    s.resetting = false;
    s.done = true;  // a late interrupt does no harm
    s.pcn = 0;
    // Exactly 80h means ready for a command, with no command in progress and no drive seeking.
    if (inb(s.c.msr) != 0x80) return ftu_code::kNotReady;
    if (s.c.mbps || s.rate_code == 3) {
        uint16_t r = config_bytes(0x13);
        if (s.detect_enhanced) {
            s.detect_enhanced = false;
            if ((r & 0xC0) != 0x80) {
                s.c.enhanced = true;
                s.config_a = true;
            }
            const uint8_t version = 0x10;
            uint8_t v = 0x80;
            if (!send_all(&version, 1)) results(&v, 1);
            if ((v & 0xC0) == 0x80)
                s.c.version_refused = true;
            else
                s.c.version_ok = true;
        } else if (s.c.enhanced) {
            s.config_a = true;
        }
    }
    // Step timing depends on the data rate, so apply_rate() stores the new code before it calls
    // reset().
    return specify(ftu_specify_byte(s.rate_code, s.c.enhanced));
}

// A failed exchange with the controller leaves it reset.
uint16_t after(uint16_t code) {
    // These codes can leave the controller in the middle of a command. reset() waits on the hooks,
    // so callers run this before deselect().
    if (code == ftu_code::kNoResult || code == ftu_code::kNotTaken || code == ftu_code::kNotReady ||
        code == ftu_code::kTimeout)
        reset();
    return code;
}

// ftu_step chooses the target cylinder and the timeout from the present cylinder and `n`. The
// seek's step pulses are what the tape drive receives as the command.
uint16_t step(int n) {
    Driver& s = d();
    FtuStep st = ftu_step(s.pcn, n);
    const uint8_t b[3] = {0x0F, uint8_t(s.unit), st.cylinder};
    s.done = false;
    s.countdown = st.ticks;
    if (uint16_t code = send_all(b, 3)) return after(code);
    uint16_t code = wait_irq();
    // The seek ended without error but on another cylinder, so the number of pulses cannot be
    // relied on. The code becomes kNotReady, and after() then resets the controller.
    if (code == 0 && s.pcn != st.cylinder) code = ftu_code::kNotReady;
    return after(code);
}

// SENSE DRIVE STATUS on the selected unit: ST3, or a code above 255.
uint16_t sense_drive() {
    Driver& s = d();
    const uint8_t b[2] = {0x04, uint8_t(s.unit)};
    uint8_t st3 = 0;
    // Bit 8 marks an error because ST3 can take any byte value: not ready (4) comes back as 104h,
    // and callers strip it with FFh.
    if (uint16_t code = send_all(b, 2)) return uint16_t(0x100 | after(code));
    if (uint16_t code = results(&st3, 1)) return uint16_t(0x100 | after(code));
    return st3;
}

// Returns 1 for a rate without a code and leaves the setting unchanged. The data-rate register is
// not written here; the next select() does that.
uint16_t apply_rate(uint16_t kbps) {
    Driver& s = d();
    if (s.c.hp && s.c.force500) kbps = 500;
    int code = ftu_rate_code(kbps);
    if (code < 0) return 1;
    s.rate_code = s.rate_switch ? uint8_t(code) : 2;
    return reset();
}

// Mode 1 moves data from the controller to memory, for a tape read; mode 2 moves it from memory to
// the controller, for a write or format.
uint16_t dma_setup(int mode, uint32_t bytes, FarPtr buffer) {
    Driver& s = d();
    const uint32_t phys = uint32_t(buffer.seg) * 16 + buffer.off;
    const uint8_t ch = s.c.dma_channel;
    // These machines take a function code plus channel at port 18h and its data at 1Ah: 70h mode,
    // 20h address, 40h count, A0h unmask. The full 24-bit address goes in here, so no page port is
    // used.
    if (s.c.ext_dma) {
        constexpr uint8_t kModes[3] = {0x00, 0x0C, 0x04};
        outb(0x18, uint8_t(0x70 | ch));
        outb(0x1A, kModes[mode]);
        outb(0x18, uint8_t(0x20 | ch));
        outb(0x1A, uint8_t(phys));
        outb(0x1A, uint8_t(phys >> 8));
        outb(0x1A, uint8_t(phys >> 16));
        outb(0x18, uint8_t(0x40 | ch));
        outb(0x1A, uint8_t(bytes - 1));
        outb(0x1A, uint8_t((bytes - 1) >> 8));
        if (ftu_boundary(phys, bytes)) return ftu_code::kBoundary;
        outb(0x18, uint8_t(0xA0 | ch));
        return 0;
    }
    constexpr uint8_t kModes[3] = {0x40, 0x44, 0x48};
    uint8_t mode_byte = uint8_t(kModes[mode] | (ch & 3));
    // Clearing bits 7-6 changes single transfer mode to demand mode: 48h becomes 08h, and several
    // bytes can move for one request.
    if (s.c.enhanced) mode_byte &= 0x3F;
    // The address and count registers take low and high bytes through a shared flip-flop. An
    // interrupt routine that used the controller between the two writes would swap their order.
    uint32_t f = pcsim::pushf();
    pcsim::cli();
    const bool high = ch >= 4;
    const uint16_t mask = high ? 0xD4 : 0x0A, flip = high ? 0xD8 : 0x0C, modep = high ? 0xD6 : 0x0B;
    const uint16_t addr = high ? uint16_t(0xC0 + (ch & 3) * 4) : uint16_t(ch * 2);
    const uint16_t cnt = high ? uint16_t(addr + 2) : uint16_t(ch * 2 + 1);
    outb(mask, uint8_t(0x04 | (ch & 3)));
    outb(flip, 0);
    outb(modep, mode_byte);
    outb(addr, uint8_t(phys));
    outb(addr, uint8_t(phys >> 8));
    outb(s.c.page_port, uint8_t(phys >> 16));
    // The register holds the count less one: 32 sectors of 1024 bytes are 8000h, so FFh and then
    // 7Fh are written.
    outb(cnt, uint8_t(bytes - 1));
    outb(cnt, uint8_t((bytes - 1) >> 8));
    pcsim::popf(f);
    // Checked before the unmask, so a refused buffer leaves the channel masked and no data can
    // move.
    if (ftu_boundary(phys, bytes)) return ftu_code::kBoundary;
    outb(mask, uint8_t(ch & 3));
    return 0;
}

// Sends a data or format command with the segment timeout; accepted, the transfer is pending. A
// refused command deselects the unit.
uint16_t start_pending(const uint8_t* command, int n, uint16_t first, uint16_t sectors, uint16_t* out,
                       bool index_sync = false) {
    Driver& s = d();
    // Armed before the first byte because the interrupt can come before send_all returns. The
    // countdown also limits the wait for the index, so that time comes out of the segment timeout.
    s.done = false;
    s.countdown = s.c.segment_timeout;
    if (uint16_t code = send_all(command, n, index_sync)) {
        after(code);
        deselect();
        return code;
    }
    // The unit stays selected and the hooks stay installed from here until ftu_drv_wait_end.
    s.pending = true;
    s.pend_first = first;
    s.pend_count = sectors;
    *out = 0;
    return 0;
}

uint16_t transfer_start(bool writing, int unit, FarPtr buffer, uint16_t segment, uint16_t first,
                        uint16_t sectors, uint16_t* out) {
    Driver& s = d();
    // A format may have left configuration 30h loaded, so 13h is put back first. The command
    // raises no interrupt, so it can be sent before select().
    if (s.c.mbps && !s.config_a) {
        config_bytes(0x13);
        if (s.c.enhanced) s.config_a = true;
    }
    select(unit);
    if (uint16_t code = dma_setup(writing ? 2 : 1, uint32_t(sectors) * 1024, buffer)) {
        deselect();
        return code;
    }
    // The segment number travels in the cylinder and head fields: segment 0123h gives C = 23h and
    // H = 01h. Size code 3 means 1024-byte sectors, and the end-of-track byte is the last sector,
    // so first 1 with 32 sectors gives 32.
    const uint8_t b[9] = {uint8_t(writing ? 0x45 : 0x46), uint8_t(unit),  uint8_t(segment),
                          uint8_t(segment >> 8),          uint8_t(first), 0x03,
                          uint8_t(first + sectors - 1),   s.gap,          0xFF};
    return start_pending(b, 9, first, sectors, out, s.c.index_sync && first == 1);
}

}  // namespace

const FtuControllerInfo& ftu_drv_info() {
    return d().c;
}

bool ftu_drv_mbps_capable() {
    return d().c.mbps;
}

namespace {

bool rom_text(uint16_t off, const char* text) {
    for (size_t i = 0; text[i]; ++i)
        if (pcsim::peekb({0xF000, uint16_t(off + i)}) != uint8_t(text[i])) return false;
    return true;
}

// The maker's machines: the data-rate register at 65h with BIOS version 1.04 or 2.05.
void maker_rate_register() {
    Driver& s = d();
    // The word at F000:C03C is the offset of a text. The first 'V' within 50 bytes is found, then
    // the next space, and the four characters after it are compared; "VER 1.04" yields "1.04".
    uint16_t at = pcsim::peekw({0xF000, 0xC03C});
    for (int i = 0; i < 50; ++i) {
        if (pcsim::peekb({0xF000, uint16_t(at + i)}) != 'V') continue;
        uint16_t p = uint16_t(at + i);
        while (pcsim::peekb({0xF000, p}) != ' ' && p < uint16_t(at + 80)) ++p;
        ++p;
        char v[5] = {};
        for (int k = 0; k < 4; ++k) v[k] = char(pcsim::peekb({0xF000, uint16_t(p + k)}));
        if (!std::strcmp(v, "1.04") || !std::strcmp(v, "2.05")) s.c.ccr65 = true;
        return;
    }
}

// PS/2 machines: index synchronisation, and the tape controller adapter's POS bytes.
void mca_scan() {
    Driver& s = d();
    pcsim::Regs r;
    r.set_ah(0xC0);
    pcsim::intr(0x15, r);
    if (r.cf()) return;
    // INT 15h function C0h returns the BIOS configuration table in ES:BX, with the model byte at
    // offset 2 and the submodel at 3.
    FarPtr t{r.es, r.bx()};
    uint8_t model = pcsim::peekb(t + 2), sub = pcsim::peekb(t + 3);
    if (!((model == 0xFC && (sub == 0x04 || sub == 0x05)) || model == 0xF8)) return;
    s.c.mca = true;
    s.c.index_sync = true;
    outb(0x94, 0xFF);
    for (uint8_t slot = 0; slot < 8; ++slot) {
        // Bit 3 puts the numbered slot into setup mode, so that ports 100h-107h show that
        // adapter's identifier and option bytes.
        outb(0x96, uint8_t(slot | 0x08));
        uint16_t id = uint16_t(inb(0x101) << 8 | inb(0x100));
        if (id != 0x707E) continue;
        constexpr uint8_t kIrqs[4] = {10, 5, 6, 11};
        s.c.ext_dma = true;
        s.c.index_sync = false;
        // The top two bits of this option byte pick the line: 80h >> 6 is 2, which gives IRQ 6.
        s.c.irq = kIrqs[inb(0x102) >> 6];
        uint16_t base = uint16_t(((inb(0x103) & 0xF1) >> 2) << 8);
        s.c.dor = uint16_t(base | 0xF2);
        s.c.msr = uint16_t(base | 0xF4);
        s.c.data = uint16_t(base | 0xF5);
        s.c.ccr = uint16_t(base | 0xF7);
        s.c.dma_channel = uint8_t(inb(0x105) & 0x0F);
        break;
    }
    // Ends setup mode on both paths, adapter found or not; a slot left in setup would not answer
    // at its normal ports.
    outb(0x96, 0);
}

void identify() {
    Driver& s = d();
    // On a later initialisation, ports set by ftu_drv_set_base are kept if the status register
    // shows drives 0-2 not seeking. Otherwise the record starts afresh, with just channel, IRQ and
    // segment timeout carried over.
    if (s.c.dor != 0x3F2 && (inb(s.c.msr) & 0x07) == 0) {
        s.c.msr = uint16_t(s.c.dor + 2);
        s.c.data = uint16_t(s.c.dor + 3);
        s.c.ccr = uint16_t(s.c.dor + 5);
    } else {
        uint8_t channel = s.c.dma_channel, irq = s.c.irq;
        uint16_t timeout = s.c.segment_timeout;
        s.c = standard_controller();
        s.detect_enhanced = true;
        s.config_a = false;
        s.c.dma_channel = channel;
        s.c.irq = irq;
        s.c.segment_timeout = timeout;
    }
    s.c.page_port = kPagePorts[s.c.dma_channel & 7];
    bool step5 = false;
    if (inb(0x376) == 0x45) {
        s.c.board370 = true;
        s.c.dor = 0x372;
        s.c.msr = 0x374;
        s.c.data = 0x375;
        s.c.ccr = 0x377;
        s.c.enhanced = s.c.version_ok = true;
        s.detect_enhanced = false;
    } else if (rom_text(0xFFEA, "COMPAQ") && (inb(0x374) & 0x07) == 0) {
        s.c.compaq = true;
        s.c.dor = 0x372;
        s.c.msr = 0x374;
        s.c.data = 0x375;
        s.c.ccr = 0x377;
        step5 = true;
    }
    // `step5` means that the machine has been recognised, and it skips the later tests, including
    // the Micro Channel scan.
    if (!step5) {
        if (rom_text(0x00F8, "HP")) {
            s.c.hp = true;
            s.c.force500 = (pcsim::peekb({0xF000, 0x00FA}) & 0x05) == 0x05;
            step5 = true;
        } else if (rom_text(0xC050, "KESTRANA")) {
            if (pcsim::peekb({0xF000, 0xFFFE}) == 0) {
                s.c.no_rate_switch = true;
                step5 = true;
            } else {
                maker_rate_register();
            }
        }
    }
    if (!step5) mca_scan();
    if (!s.c.mca && !s.c.compaq && !s.c.board370 && inb(0x372) == 0x42) s.c.second_dor = true;
    s.rate_switch = !s.c.no_rate_switch;
}

// Iterations of the delay loop per millisecond, counted against the timer tick.
void calibrate() {
    Driver& s = d();
    pcsim::Machine& m = pcsim::machine();
    // Written by the tick stub and polled below, hence volatile.
    volatile uint32_t ticks = 0;
    FarPtr old8 = m.vector(0x08);
    FarPtr stub = m.make_stub(
        [&ticks](pcsim::Regs& r, const pcsim::Chain& chain) {
            ticks = ticks + 1;
            chain(r);
        },
        old8);
    uint8_t mask = inb(0x21);
    uint32_t f = pcsim::pushf();
    pcsim::cli();
    m.set_vector(0x08, stub);
    // Leaves just the timer line open on the master controller, so that other interrupts do not
    // take time from the counted loop.
    outb(0x21, 0xFE);
    pcsim::sti();
    // Waiting for a tick to change starts the count at the beginning of a tick period, not
    // somewhere inside it.
    uint32_t start = ticks;
    while (ticks == start) pcsim::idle();
    uint32_t at = ticks, full = 0, last = 0;
    for (;;) {
        // Counts in blocks of 65536 until the next tick. With 3 full blocks and 1000 iterations in
        // the last, one tick held 3 * 65536 + 1000 = 197608.
        last = uint32_t(pcsim::count_loop(65536, pcsim::kCyclesCountedLoopStep, [&] { return ticks != at; }));
        if (ticks != at) break;
        ++full;
    }
    // The old vector must be back before the stub is freed, or a tick could enter freed code.
    pcsim::cli();
    m.set_vector(0x08, old8);
    // The timer line stays enabled whatever the old mask held, because the countdowns need it.
    outb(0x21, uint8_t(mask & 0xFE));
    pcsim::popf(f);
    m.free_stub(stub);
    s.c.per_ms = ftu_per_ms(full, last);
    s.c.per_byte = ftu_per_byte(s.c.per_ms);
}

}  // namespace

namespace {

// Twice: rate 3, a seek of unit 3 to cylinder 40; the interrupt in time marks the controller
// 1 Mbps capable.
void probe_mbps() {
    Driver& s = d();
    if (!s.rate_switch) return;
    for (int i = 0; i < 2 && !s.c.mbps; ++i) {
        s.rate_code = 3;
        s.unit = 3;
        reset();
        // With step rate Dh a step takes 1.5 ms at 1 Mbps but 6 ms at 250 kbps. Forty steps then
        // need about 60 ms, inside the three ticks allowed, against 240 ms.
        specify(0xDF);
        write_ccr(3);
        wait_ms(110);
        const uint8_t b[3] = {0x0F, 0x03, 0x28};
        s.done = false;
        s.countdown = 3;
        if (!send_all(b, 3) && wait_irq() == 0) s.c.mbps = true;
        wait_ms(10);
    }
}

}  // namespace

// The order matters: identify() may clear the loop counts, calibrate() sets them, and the probe
// needs both the counts and the hooks. The rate then goes back to 250 kbps before the machine is
// released.
void ftu_drv_init(uint8_t, uint16_t, uint16_t step_pause_ms, uint16_t gap) {
    Driver& s = d();
    // Makes install_hooks() read the vectors afresh and build stubs for the IRQ just identified.
    s.saved = false;
    s.hooked = false;
    identify();
    install_hooks();
    calibrate();
    s.step_pause = step_pause_ms;
    s.gap = uint8_t(gap);
    probe_mbps();
    s.rate_code = 2;
    apply_rate(250);
    remove_hooks();
}

// Waits out a pending transfer and discards its result before loading new step timing. The code
// returned is that of the SPECIFY command.
uint16_t ftu_drv_close() {
    Driver& s = d();
    if (s.c.second_dor) ftu_drv_release_unit(1);
    install_hooks();
    if (s.pending) {
        wait_irq();
        s.pending = false;
    }
    uint16_t r = specify(0xCF);
    remove_hooks();
    if (s.c.board370) outb(0x372, 0);
    // The BIOS diskette reset comes after remove_hooks(); before it, refuse() would answer and the
    // BIOS would not reinitialise the controller.
    pcsim::Regs regs;
    regs.set_ah(0x00);
    regs.set_dl(0);
    pcsim::intr(0x13, regs);
    return r;
}

uint16_t ftu_drv_reset_unit(int unit) {
    if (unit < 0 || unit > 3) return 1;
    select(unit);
    uint16_t code = reset();
    deselect();
    return code;
}

uint16_t ftu_drv_release_unit(int unit) {
    uint16_t code = ftu_drv_reset_unit(unit);
    if (d().c.board370) outb(0x372, 0);
    return code;
}

// Sends command `n` as a seek, pauses, then looks for the drive's answer on the TRACK 0 line. With
// `n` of 0 no step is sent and the line is just read.
uint16_t ftu_drv_command(int unit, int n) {
    Driver& s = d();
    select(unit);
    if (n > 0) {
        if (uint16_t code = step(n)) {
            deselect();
            return code;
        }
    }
    wait_ms(s.step_pause);
    uint16_t result = 0;
    // Every number but 16 expects the line active within step_pause + 3 polls about 1 ms apart,
    // nine for a pause of 6; otherwise the result is 1.
    if (n != 16) {
        result = 1;
        for (int i = 0; i < s.step_pause + 3; ++i) {
            uint16_t st3 = sense_drive();
            if (st3 < 0x100 && (st3 & 0x10)) {
                result = 0;
                break;
            }
            wait_ms(1);
        }
        // Gives the line up to two more polls to drop before the unit is deselected. This does not
        // change the result.
        for (int i = 0; result == 0 && i < 2; ++i) {
            wait_ms(1);
            uint16_t st3 = sense_drive();
            if (st3 >= 0x100 || !(st3 & 0x10)) break;
        }
    }
    deselect();
    return result;
}

uint16_t ftu_drv_status(int unit) {
    select(unit);
    uint16_t st3 = sense_drive();
    deselect();
    if (st3 >= 0x100) return uint16_t(st3 & 0xFF);
    return (st3 & 0x10) ? 0 : 1;
}

// ST3 bit 6 is the write-protect signal. An active TRACK 0 line (bit 4) gives 1, and `*out` is
// written on success alone.
uint16_t ftu_drv_write_protect(int unit, uint8_t* out) {
    select(unit);
    uint16_t st3 = sense_drive();
    deselect();
    if (st3 >= 0x100) return uint16_t(st3 & 0xFF);
    if (st3 & 0x10) return 1;
    *out = (st3 & 0x40) ? 1 : 0;
    return 0;
}

void ftu_drv_set_rate(int unit, uint16_t kbps, uint16_t factor) {
    Driver& s = d();
    // Timeout in ticks: a factor of 48 gives 6912 / 48 + 1 = 145, about 8 seconds. Factor 0 is
    // taken as 1 to avoid dividing by zero.
    s.c.segment_timeout = uint16_t(6912 / (factor ? factor : 1) + 1);
    select(unit);
    apply_rate(kbps);
    deselect();
}

uint16_t ftu_drv_unset_rate(int) {
    return 0;
}

// Reads the next sector ID to pass the head and rebuilds the segment number from C and H. When the
// interrupt came, `*c` and `*r` are written even if the status decodes to an error; after a
// timeout they are untouched.
uint16_t ftu_drv_read_id(int unit, uint16_t* c, uint16_t* r) {
    Driver& s = d();
    select(unit);
    const uint8_t b[2] = {0x4A, uint8_t(unit)};
    s.done = false;
    s.countdown = s.c.segment_timeout;
    uint16_t code = send_all(b, 2);
    if (!code) code = wait_irq();
    if (!code) {
        code = ftu_decode(s.result[0], s.result[1], s.result[2]);
        *c = uint16_t(s.result[3] | s.result[4] << 8);
        *r = s.result[5];
    }
    after(code);
    deselect();
    return code;
}

// Counts changes of segment number in the IDs passing the head. With `n` = 3, `left` starts at 2;
// IDs 100, 100, 101 take it to 1, 1, 0, and the next readable ID ends the loop with 0. If the
// TRACK 0 line drops or cannot be read, it ends early, also with 0.
uint16_t ftu_drv_pass_segments(int unit, int n, uint16_t time) {
    Driver& s = d();
    select(unit);
    uint16_t last_c = 0;
    int left = n - 1;
    uint16_t code = 0;
    while (left >= 0) {
        wait_ms(2);
        uint16_t st3 = sense_drive();
        if (st3 >= 0x100 || !(st3 & 0x10)) break;
        const uint8_t b[2] = {0x4A, uint8_t(unit)};
        s.done = false;
        // The time is divided into ticks, so 180 allows 10.
        s.countdown = uint16_t(time / 18);
        code = send_all(b, 2);
        if (!code) code = wait_irq();
        if (!code) code = ftu_decode(s.result[0], s.result[1], s.result[2]);
        if (code != 0 && code != 9 && code != 10) {
            after(code);
            break;
        }
        if (left <= 0) {
            code = 0;
            break;
        }
        uint16_t c = uint16_t(s.result[3] | s.result[4] << 8);
        if (code == 0 && c != last_c) {
            --left;
            last_c = c;
        } else if (code == 9) {
            // A missing address mark counts as two segments and a timeout, below, as three, so
            // unreadable tape still uses up the count.
            left -= 2;
        } else if (code == 10) {
            left -= 3;
        }
        code = 0;
    }
    deselect();
    return code;
}

// Also stores the filler byte that ftu_drv_format_start sends later, so it has to be called first.
// The format buffer takes four bytes a sector.
uint16_t ftu_drv_check_format_buffer(FarPtr buffer, uint16_t sectors, uint8_t filler) {
    d().filler = filler;
    return ftu_boundary(uint32_t(buffer.seg) * 16 + buffer.off, uint32_t(sectors) * 4);
}

// Builds the ID fields that the controller fetches by DMA, four bytes for each sector: segment
// 0123h from sector 1 gives 23 01 01 03, then 23 01 02 03. The buffer must stay untouched until
// the format ends.
uint16_t ftu_drv_format_start(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                              uint8_t gap, uint16_t* out) {
    Driver& s = d();
    select(unit);
    for (uint16_t i = 0; i < sectors; ++i) {
        pcsim::pokeb(buffer + uint16_t(i * 4), uint8_t(segment));
        pcsim::pokeb(buffer + uint16_t(i * 4 + 1), uint8_t(segment >> 8));
        pcsim::pokeb(buffer + uint16_t(i * 4 + 2), uint8_t(first + i));
        pcsim::pokeb(buffer + uint16_t(i * 4 + 3), 0x03);
    }
    // Configuration 30h switches off the controller's FIFO, which 13h had enabled.
    if (s.config_a && s.c.version_refused) {
        config_bytes(0x30);
        s.config_a = false;
    }
    if (uint16_t code = dma_setup(2, uint32_t(sectors) * 4, buffer)) {
        deselect();
        return code;
    }
    const uint8_t b[6] = {0x4D, uint8_t(unit), 0x03, uint8_t(sectors), gap, s.filler};
    return start_pending(b, 6, first, sectors, out);
}

uint16_t ftu_drv_read_start(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                            uint16_t* out) {
    return transfer_start(false, unit, buffer, segment, first, sectors, out);
}

uint16_t ftu_drv_write_start(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                             uint16_t* out) {
    return transfer_start(true, unit, buffer, segment, first, sectors, out);
}

// Finishes the pending transfer and releases the unit; without one it repeats the last outcome, so
// a second call does no harm.
uint16_t ftu_drv_wait_end(int, uint16_t* sectors_done) {
    Driver& s = d();
    if (s.pending) {
        uint16_t code = wait_irq();
        if (!code) code = ftu_decode(s.result[0], s.result[1], s.result[2]);
        uint16_t done = 0;
        if (code == 0) {
            done = s.pend_count;
        } else if (code != 2 && code != 3 && code != 4 && code != 7 && code != 11 && code != 17) {
            // R names the sector where the transfer stopped. After a data CRC error at sector 6 of
            // a transfer from sector 1, 6 - 1 = 5 sectors are done.
            done = uint16_t(s.result[5] - s.pend_first);
        }
        std::memcpy(s.last, s.result, 7);
        s.last_code = code;
        s.last_done = done;
        s.pending = false;
        // Must come before deselect(), because a reset here still needs the hooked interrupt and
        // tick.
        after(code);
        deselect();
    }
    *sectors_done = s.last_done;
    return s.last_code;
}

// A failed start has already deselected the unit, so waiting is needed just after a successful
// one.
uint16_t ftu_drv_read(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                      uint16_t* out) {
    uint16_t code = ftu_drv_read_start(unit, buffer, segment, first, sectors, out);
    return code ? code : ftu_drv_wait_end(unit, out);
}

uint16_t ftu_drv_write(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                       uint16_t* out) {
    uint16_t code = ftu_drv_write_start(unit, buffer, segment, first, sectors, out);
    return code ? code : ftu_drv_wait_end(unit, out);
}

uint16_t ftu_drv_set_dma_channel(int channel) {
    Driver& s = d();
    if (s.c.mca || channel < 0 || channel > 3) return 1;
    s.c.dma_channel = uint8_t(channel);
    // Must change together with the channel, or address bits 16-23 would go to another channel's
    // page register.
    s.c.page_port = kPagePorts[channel];
    return 0;
}

uint16_t ftu_drv_set_base(uint16_t base) {
    Driver& s = d();
    if (s.c.mca) return 1;
    s.c.dor = uint16_t(base + 2);
    s.c.msr = uint16_t(base + 4);
    s.c.data = uint16_t(base + 5);
    s.c.ccr = uint16_t(base + 7);
    // Clearing `mbps` makes probe_mbps() test the new controller, since its loop stops once the
    // flag is set. The loop counts from ftu_drv_init stay in use.
    s.c.board370 = s.c.second_dor = s.c.mbps = false;
    if (inb(0x376) == 0x45) {
        s.c.board370 = true;
        s.c.enhanced = s.c.version_ok = true;
        s.detect_enhanced = false;
    } else if (!s.c.compaq && inb(0x372) == 0x42) {
        s.c.second_dor = true;
    }
    // Comes after the port change, because hooking cuts off the standard controller when the
    // driver uses another one.
    install_hooks();
    probe_mbps();
    s.rate_code = 2;
    apply_rate(250);
    remove_hooks();
    return 0;
}

uint16_t ftu_drv_recalibrate(int unit) {
    Driver& s = d();
    select(unit);
    const uint8_t b[2] = {0x07, uint8_t(unit)};
    s.done = false;
    // 36 ticks allow about 2 seconds.
    s.countdown = s.recal_timeout;
    if (!send_all(b, 2)) (void)wait_irq();
    wait_ms(30);
    deselect();
    return 0;
}

uint16_t ftu_drv_check_unit(int unit) {
    pcsim::Regs r;
    pcsim::intr(0x11, r);
    // Equipment bit 0 says that diskette drives exist and bits 7-6 hold their number less one.
    // 0041h means two drives, so units 2 and 3 return 0.
    int drives = (r.ax() & 1) ? ((r.ax() >> 6) & 3) + 1 : 0;
    return unit >= drives && unit <= 3 ? 0 : 1;
}

void ftu_drv_pulse_motor(int unit) {
    Driver& s = d();
    // Unit 1 gives 20h | 10h | 01h | 0Ch = 3Dh, and the second write drops both motor bits after 1
    // ms. No hooks are installed for this.
    outb(s.c.dor, uint8_t((0x10 << unit) | 0x10 | unit | 0x0C));
    wait_ms(1);
    outb(s.c.dor, uint8_t(unit | 0x0C));
}

uint16_t ftu_drv_format(int unit, FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                        uint8_t gap, uint16_t* out) {
    uint16_t code = ftu_drv_format_start(unit, buffer, segment, first, sectors, gap, out);
    return code ? code : ftu_drv_wait_end(unit, out);
}
