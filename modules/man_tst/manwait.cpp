// The module's waits: the BIOS event wait and its polls, interrupt masks, the refresh toggle.

#include "modules/man_tst/dosblock.hpp"
#include "modules/man_tst/manint.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clfatal.hpp"

namespace {
constexpr uint32_t kPollsPerRound = 0x5FFF;
constexpr uint64_t kToggleGiveUpNs = 1000 * 1000;
}  // namespace

pcsim::FarPtr man_event_flag() {
    ManState& s = man_state();
    if (s.data_seg == 0) {
        s.data_seg = dos_block_or_die(1);
    }
    return {s.data_seg, 0};
}

// CX:DX takes the microseconds, high word first: 000F4000h (999,424) gives CX=000Fh and DX=4000h.
// The flag byte is cleared beforehand because a bit 7 left by an earlier wait would read as
// already elapsed.
uint16_t man_event_start(uint32_t us) {
    pcsim::FarPtr flag = man_event_flag();
    pcsim::pokeb(flag, 0);
    pcsim::Regs r;
    r.set_ax(0x8300);
    r.set_cx(uint16_t(us >> 16));
    r.set_dx(uint16_t(us));
    r.es = flag.seg;
    r.set_bx(flag.off);
    pcsim::intr(0x15, r);
    // Carry set means the BIOS did not take the wait, so this call marks nothing for
    // man_event_cancel.
    if (!r.cf()) man_state().wait_pending = true;
    return r.ax();
}

void man_event_cancel() {
    ManState& s = man_state();
    if (!s.wait_pending) return;
    s.wait_pending = false;
    if (s.data_seg && (pcsim::peekb(man_event_flag()) & 0x80)) return;  // it ended by itself
    pcsim::Regs r;
    r.set_ax(0x8301);
    pcsim::intr(0x15, r);
}

void man_mask_set(uint16_t port, uint8_t bits) {
    // Interrupts stay off between the read and the write so that a handler's change to the same
    // mask is not overwritten; they are on at return, whatever the caller had.
    pcsim::cli();
    pcsim::outb(port, uint8_t(pcsim::inb(port) | bits));
    pcsim::sti();
}

void man_mask_clear(uint16_t port, uint8_t bits) {
    pcsim::cli();
    pcsim::outb(port, uint8_t(pcsim::inb(port) & ~bits));
    pcsim::sti();
}

uint16_t man_event_wait(uint16_t rounds) {
    pcsim::FarPtr flag = man_event_flag();
    man_mask_set(0x21, 0x02);
    uint64_t polls = uint64_t(rounds) * kPollsPerRound;
    uint64_t done = pcsim::count_loop(polls, pcsim::kCyclesEventPoll,
                                      [flag] { return (pcsim::peekb(flag) & 0x80) != 0; });
    bool seen = pcsim::peekb(flag) & 0x80;
    man_mask_clear(0x21, 0x02);
    if (!seen) {
        man_event_cancel();
        return 0;
    }
    man_state().wait_pending = false;
    // A part round counts as a whole one: 24,576 polls make 2 rounds, so 300 leaves 298. A flag
    // seen in the last round returns 0, as a time-out does.
    uint64_t rounds_done = (done + kPollsPerRound - 1) / kPollsPerRound;
    if (rounds_done == 0) rounds_done = 1;
    return uint16_t(rounds - rounds_done);
}

uint16_t man_speed_measure() {
    man_event_start(0x000F4000);
    return uint16_t(300 - man_event_wait(300));
}

// True once bit 4 of port 61h leaves the given level, false after 1 ms without a change, so a dead
// toggle cannot hang the caller.
bool man_refresh_wait_while(bool level) {
    pcsim::Machine& m = pcsim::machine();
    uint64_t start = m.now();
    while (bool(pcsim::inb(0x61) & 0x10) == level) {
        if (m.now() - start >= kToggleGiveUpNs) return false;
    }
    return true;
}
