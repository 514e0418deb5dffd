// PORTS and SPEAKER: the board's port mapping and speed control, port B, the A20 gate; timer 2 and
// eight tones.

#include "console/clsound.hpp"
#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Bounds the polls, so a keyboard controller that never answers cannot hang the test.
constexpr int kKbcPolls = 200000;

// The table is four words in the BIOS data area. A base found there is a port the BIOS already
// knows, and man_ports then leaves that mapping alone.
bool listed(const pcsim::FarPtr table, uint16_t base) {
    for (uint16_t i = 0; i < 4; ++i) {
        if (pcsim::peekw(table + uint16_t(i * 2)) == base) return true;
    }
    return false;
}

// Status bit 1 means the controller has not yet taken the last byte. A timeout returns false, but
// the callers go on regardless.
bool kbc_wait_input_empty() {
    for (int i = 0; i < kKbcPolls; ++i) {
        if (!(pcsim::inb(0x64) & 0x02)) return true;
    }
    return false;
}

bool kbc_wait_output_full() {
    for (int i = 0; i < kKbcPolls; ++i) {
        if (pcsim::inb(0x64) & 0x01) return true;
    }
    return false;
}

void kbc_command(uint8_t c) {
    kbc_wait_input_empty();
    pcsim::outb(0x64, c);
}

// Command D0h makes the controller place its output port in the data buffer, so bit 0 of the
// status must be awaited before port 60h is read.
uint8_t kbc_output_port_read() {
    kbc_command(0xD0);
    kbc_wait_output_full();
    return pcsim::inb(0x60);
}

// After D1h the next byte at port 60h goes to the output port. The last wait lets the controller
// take it before the caller relies on the A20 gate.
void kbc_output_port_write(uint8_t v) {
    kbc_command(0xD1);
    kbc_wait_input_empty();
    pcsim::outb(0x60, v);
    kbc_wait_input_empty();
}

// A pattern at 0000:0000 and what FFFF:0010 then reads; the word at 0000:0000 is put back.
bool wraps() {
    // FFFF:0010 is FFFF0h + 10h = 100000h, which folds to address 0 when A20 is held low.
    const pcsim::FarPtr low{0x0000, 0x0000}, high{0xFFFF, 0x0010};
    uint16_t kept = pcsim::peekw(low);
    // The pattern must differ from the word already there; A755h in memory selects AA55h.
    uint16_t pattern = kept == 0xA755 ? 0xAA55 : 0xA755;
    pcsim::pokew(low, pattern);
    uint16_t seen = pcsim::peekw(high);
    pcsim::pokew(low, kept);
    return seen == pattern;
}

// A20 has two switches here, bit 1 of the keyboard controller's output port and bit 1 of port 92h.
// Both are cleared to see the wrap, then port 92h alone is set to see it vanish. The second half
// is skipped if the first fails, and both switches are put back either way.
bool a20_check() {
    uint8_t c01 = pcsim::inb(0xC01);
    pcsim::outb(0xC01, uint8_t(c01 | 0x10));
    pcsim::cli();
    // IRQ 1 is masked so that the keyboard handler does not fetch the controller's reply to D0h.
    pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) | 0x02));
    // Drains bytes still waiting, for at most 32 reads, so that none is taken for the output
    // port's value.
    for (int i = 0; i < 32 && (pcsim::inb(0x64) & 0x03); ++i) (void)pcsim::inb(0x60);
    uint8_t output = kbc_output_port_read();
    kbc_output_port_write(uint8_t(output & ~0x02));
    pcsim::sti();
    pcsim::cli();
    pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) & ~0x02));
    pcsim::sti();
    uint8_t p92 = pcsim::inb(0x92);
    pcsim::outb(0x92, uint8_t(p92 & ~0x02));
    bool pass = true;
    if (!wraps()) {
        man_report(23, man_msg(kMsgNoWrap));
        pass = false;
    } else {
        pcsim::outb(0x92, uint8_t(p92 | 0x02));
        if (wraps()) {
            man_report(24, man_msg(kMsgFalseWrap));
            pass = false;
        }
    }
    pcsim::outb(0x92, p92);
    kbc_output_port_write(output);
    pcsim::outb(0xC01, c01);
    return pass;
}

}  // namespace

// Returns 1 when the port held and 0 after a report, the reverse of man_reg16_test. n may be at
// most 256, because the byte read is compared with the full v.
int man_port_data_path(int n, uint16_t port) {
    uint8_t kept = pcsim::inb(port);
    for (int v = 0; v < n; ++v) {
        pcsim::outb(port, uint8_t(v));
        uint8_t got = pcsim::inb(port);
        if (got != v) {
            pcsim::outb(port, kept);
            man_report(25, tm_format(man_msg(kMsgPortData), got, v, port));
            return 0;
        }
    }
    pcsim::outb(port, kept);
    return 1;
}

int man_ports() {
    uint8_t mask = pcsim::inb(0x21);
    // The master controller is fully masked while port addresses move about.
    pcsim::outb(0x21, 0xFF);
    auto mask_back = [mask] { pcsim::outb(0x21, mask); };

    // Parallel-port mapping; a failure is reported once C01h and the mask are back.
    const pcsim::FarPtr lpt_table{0x0040, 0x0008}, com_table{0x0040, 0x0000};
    uint8_t c01 = uint8_t(pcsim::inb(0xC01) & 0x7F);
    struct Place {
        uint16_t base;
        uint8_t code;
    };
    for (Place p : {Place{0x378, 2}, Place{0x278, 3}, Place{0x3BC, 1}}) {
        if (listed(lpt_table, p.base)) continue;
        // DCh clears bits 0, 1 and 5 before the code goes in: 5Fh with code 2 becomes 5Eh.
        pcsim::outb(0xC01, uint8_t((c01 & 0xDC) | p.code));
        uint8_t kept = pcsim::inb(p.base);
        int bad = -1;
        uint8_t got = 0;
        // Ends at the first wrong value, with got and bad kept for the report after the restore.
        for (int v = 0; v < 256 && bad < 0; ++v) {
            pcsim::outb(p.base, uint8_t(v));
            got = pcsim::inb(p.base);
            if (got != v) bad = v;
        }
        pcsim::outb(p.base, kept);
        if (bad >= 0) {
            pcsim::outb(0xC01, c01);
            mask_back();
            man_report(25, tm_format(man_msg(kMsgPortData), got, bad, p.base));
            return kTmSubtestFailed;
        }
    }
    pcsim::outb(0xC01, c01);

    uint8_t c00 = pcsim::inb(0xC00);
    for (Place p : {Place{0x3F8, 1}, Place{0x2F8, 2}}) {
        if (listed(com_table, p.base)) continue;
        pcsim::outb(0xC00, uint8_t((c00 & 0xFC) | p.code));
        // The line control register is the probe: 3F8h + 3 = 3FBh.
        uint16_t lcr = uint16_t(p.base + 3);
        uint8_t kept = pcsim::inb(lcr);
        int bad = -1;
        uint8_t got = 0;
        for (int v = 0; v < 256 && bad < 0; ++v) {
            pcsim::outb(lcr, uint8_t(v));
            got = pcsim::inb(lcr);
            if (got != v) bad = v;
        }
        pcsim::outb(lcr, kept);
        if (bad >= 0) {
            pcsim::outb(0xC00, uint8_t(c00 & 0x7F));
            mask_back();
            man_report(25, tm_format(man_msg(kMsgPortData), got, bad, lcr));
            return kTmSubtestFailed;
        }
    }
    pcsim::outb(0xC00, uint8_t(c00 & 0x7F));
    mask_back();

    // Speed control: the slowed processor takes fewer polling rounds in a second.
    pcsim::outb(0x4B, 0x92);
    pcsim::outb(0x4A, 0x20);
    pcsim::outb(0x4B, 0x80);
    (void)pcsim::inb(0x4A);
    c00 = uint8_t(pcsim::inb(0xC00) & 0x7F);
    // Bits 4 and 5 choose the speed: both clear for the fast run, 20h for the slow one.
    pcsim::outb(0xC00, uint8_t(c00 & ~0x30));
    uint16_t fast = man_speed_measure();
    pcsim::outb(0xC00, uint8_t((c00 & ~0x30) | 0x20));
    uint16_t slow = man_speed_measure();
    pcsim::outb(0xC00, c00);
    // Equal counts fail too, but no minimum slow-down is asked for.
    if (slow >= fast) {
        man_report(26, man_msg(kMsgSlowDown));
        return kTmSubtestFailed;
    }

    bool pass = true;
    uint8_t p61 = pcsim::inb(0x61);
    // 05h and 0Ah are complements in the low four bits, so these are seen both set and clear. The
    // upper half is masked off after the read.
    for (uint8_t v : {uint8_t(0x05), uint8_t(0x0A)}) {
        pcsim::outb(0x61, v);
        uint8_t got = uint8_t(pcsim::inb(0x61) & 0x0F);
        if (got != v) {
            man_report(22, tm_format(man_msg(kMsgPortB), got, v));
            pass = false;
        }
    }
    pcsim::outb(0x61, p61);
    if (!pass) return kTmSubtestFailed;
    if (!a20_check()) return kTmSubtestFailed;
    return man_port_data_path(256, 0xC03) ? kTmSubtestPassed : kTmSubtestFailed;
}

int man_speaker() {
    // Dropping the timer 2 gate stops its counting; otherwise the bytes read back would have moved
    // on from those written.
    pcsim::outb(0x61, uint8_t(pcsim::inb(0x61) & ~0x01));
    pcsim::outb(0x43, 0xB8);
    int bad = man_reg16_test(0x42, 27, man_msg(kMsgTimer2));
    // Mode 3 gives the square wave for the tones, which double from 50 to 6400 Hz and play even if
    // the register test failed.
    pcsim::outb(0x43, 0xB6);
    for (uint16_t hz = 50; hz <= 6400; hz = uint16_t(hz * 2)) cl_sound(hz, 10);
    return bad ? kTmSubtestFailed : kTmSubtestPassed;
}
