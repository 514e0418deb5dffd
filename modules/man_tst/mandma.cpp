// DMA and DMAFUN: the 8237 pair's address and count registers and the page registers, then a real
// diskette transfer by DMA channel 2 into every megabyte of extended memory.

#include <array>
#include <vector>

#include "console/clcmos.hpp"
#include "console/clkb.hpp"
#include "modules/man_tst/dosblock.hpp"
#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

// The two arrays pair up by index. The eight values differ from one another, and so do their
// complements, so two ports that reach the same register cannot both read back right.
constexpr uint16_t kPagePorts[8] = {0x81, 0x82, 0x83, 0x87, 0x89, 0x8A, 0x8B, 0x8F};
constexpr uint8_t kPageValues[8] = {0xAA, 0x12, 0x44, 0xDD, 0x34, 0x55, 0x78, 0xFC};
constexpr uint16_t kSector = 512;

// Writes the whole set before the first read, so a later write that disturbs an earlier register
// is seen. It stops at the first difference and leaves the test values in place; man_dma puts the
// old ones back.
bool pages_hold(const uint8_t (&values)[8]) {
    for (int i = 0; i < 8; ++i) pcsim::outb(kPagePorts[i], values[i]);
    for (int i = 0; i < 8; ++i) {
        uint8_t got = pcsim::inb(kPagePorts[i]);
        if (got != values[i]) {
            man_report(14, tm_format(man_msg(kMsgPageRegister), kPagePorts[i], got, values[i]));
            return false;
        }
    }
    return true;
}

// A DOS block for the transfer buffers: reference, pattern, save, read-back.
struct Buffers {
    // 0 means that no block has been allocated yet.
    uint16_t seg = 0;
    // Linear address of slot i, as the block move wants it: segment 2000h and slot 3 give 20000h +
    // 600h = 20600h.
    uint32_t phys(int i) const { return uint32_t(seg) * 16 + uint32_t(i) * kSector; }
};

Buffers& buffers() {
    static Buffers b;
    if (b.seg == 0) {
        // The four sectors fill 4 * 512 / 16 = 128 paragraphs, and one more is asked for. Later
        // calls find the segment set and reuse the block.
        b.seg = dos_block_or_die(4 * kSector / 16 + 1);
    }
    return b;
}

// Slot numbers in units of one sector. kReference has to stay 0, because read_reference loads at
// offset 0 and the final comparison reads the reference at plain offset i.
enum : int { kReference = 0, kPattern = 1, kSave = 2, kReadBack = 3 };

// True for Enter, false for Esc; other keys are ignored. The flush keeps a key typed earlier from
// answering the prompt.
bool diskette_prompt() {
    cl_win* w = cl_win_open(17, 23, 15, 64, cl_norm_color_get());
    cl_win_str_put(w, man_msg(kMsgDiskette1), cl_norm_color_get(), 2, 5);
    cl_win_str_put(w, man_msg(kMsgDiskette2), cl_norm_color_get(), 3, 5);
    cl_win_str_put(w, man_msg(kMsgEnterContinue), cl_norm_color_get(), 5, 2);
    cl_win_str_put(w, man_msg(kMsgEscAbort), cl_norm_color_get(), 5, 30);
    cl_kb_flush();
    int key;
    do {
        key = cl_kb_wait() & 0xFF;
    } while (key != '\r' && key != 0x1B);
    cl_win_close(w);
    return key == '\r';
}

bool read_reference() {
    Buffers& b = buffers();
    for (int attempt = 0; attempt < 3; ++attempt) {
        pcsim::Regs r;
        // INT 13h read of two sectors from cylinder 0, head 0, sector 1 of drive 0. The 1024 bytes
        // also cover the kPattern slot, so the pattern must be filled in after this call.
        r.set_ax(0x0202);
        r.set_cx(0x0001);
        r.set_dx(0x0000);
        r.es = b.seg;
        r.set_bx(0);
        pcsim::intr(0x13, r);
        if (!r.cf() && r.ah() == 0) return true;
    }
    return false;
}

// Waits until the controller's status has bit 7 set (ready) and bit 6 clear (it expects a byte
// from the processor). A byte given up after 500 polls is not noticed by the caller directly; it
// shows when no good result bytes come back.
bool fdc_send(uint8_t v) {
    for (int poll = 0; poll < 500; ++poll) {
        if ((pcsim::inb(0x3F4) & 0xC0) == 0x80) {
            pcsim::outb(0x3F5, v);
            return true;
        }
    }
    return false;
}

void copy_block(uint32_t from, uint32_t to) {
    ext_block_move(from, to, kSector / 2);
}

}  // namespace

// The registers take a low and a high byte through the same port, so two writes and two reads go
// together and leave the byte order where it was. For bit 3 the first pass writes 00h, 08h and the
// second 08h, 00h. The register keeps the last values written.
int man_reg16_test(uint16_t port, int error, const char* name) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int bit = 0; bit < 8; ++bit) {
            uint8_t b = uint8_t(1 << bit);
            uint8_t first = pass == 0 ? 0x00 : b, second = pass == 0 ? b : 0x00;
            pcsim::outb(port, first);
            pcsim::outb(port, second);
            uint8_t got1 = pcsim::inb(port), got2 = pcsim::inb(port);
            // If both halves differ, the first one is reported.
            uint8_t bad_got = got1 != first ? got1 : got2;
            uint8_t bad_expected = got1 != first ? first : second;
            if (got1 != first || got2 != second) {
                man_report(error, tm_format(man_msg(kMsgRegister), name, port, bad_got, bad_expected));
                return 1;
            }
        }
    }
    return 0;
}

int man_dma() {
    int errors = 0;
    for (uint16_t port = 0x00; port <= 0x07; ++port) errors += man_reg16_test(port, 12, man_msg(kMsgDma1));
    // The second controller's registers lie on even ports, hence the step of 2. Failures are added
    // up, so one bad register does not stop the others from being tested.
    for (uint16_t port = 0xC0; port <= 0xCE; port += 2) errors += man_reg16_test(port, 13, man_msg(kMsgDma2));
    uint8_t saved[8];
    for (int i = 0; i < 8; ++i) saved[i] = pcsim::inb(kPagePorts[i]);
    uint8_t complement[8];
    for (int i = 0; i < 8; ++i) complement[i] = uint8_t(~kPageValues[i]);
    // The complement drives every bit to its other state, as AAh then 55h on port 81h. It is
    // skipped if the first set failed, so the page registers add at most one error.
    if (!pages_hold(kPageValues) || !pages_hold(complement)) ++errors;
    for (int i = 0; i < 8; ++i) pcsim::outb(kPagePorts[i], saved[i]);
    return errors == 0 ? kTmSubtestPassed : kTmSubtestFailed;
}

int man_dmafun() {
    ManState& s = man_state();
    // CMOS 17h and 18h hold the extended memory in KB, low byte first: 3C00h is 15360 KB, or
    // F00000h bytes.
    uint32_t extended = (uint32_t(cl_cmos_get(0x18)) << 8 | cl_cmos_get(0x17)) * 1024u;
    // The operator is asked in the first pass only; the answer is kept in ManState for the later
    // ones.
    if (tm_first_pass()) s.dmafun_declined = diskette_prompt() ? 0 : 1;
    if (s.dmafun_declined) return kTmSubtestAborted;
    if (!read_reference()) return kTmSubtestAborted;

    Buffers& b = buffers();
    // The target gets this filler before the transfer, so data left there earlier cannot pass for
    // a sector that never arrived.
    for (uint16_t i = 0; i < kSector; ++i) pcsim::pokeb({b.seg, uint16_t(kSector * kPattern + i)}, 0x0F);
    // The timer stays masked while the transfers run, so its tick count stands still; it is moved on
    // by the time the clock chip saw pass, to the second.
    uint8_t mask = pcsim::inb(0x21);
    uint32_t kept_ticks = man_ticks_get(), kept_seconds = man_rtc_seconds();
    // 43h masks IRQ 0, 1 and 6: timer, keyboard and diskette. The end of the transfer is polled
    // instead.
    man_mask_set(0x21, 0x43);
    auto put_mask_back = [mask, kept_ticks, kept_seconds] {
        pcsim::cli();
        pcsim::outb(0x21, mask);
        pcsim::sti();
        // Adding a day before the modulo carries the difference past midnight: from 86390 to 5
        // gives 15 seconds.
        uint32_t seconds = (man_rtc_seconds() + 86400 - kept_seconds) % 86400;
        uint32_t ticks = man_ticks_get();
        uint32_t counted = ticks >= kept_ticks ? ticks - kept_ticks : 0;
        uint32_t passed = man_ticks_of_seconds(seconds);
        // The tick count is moved on only if it fell behind the clock chip.
        if (passed > counted) man_ticks_put_back(kept_ticks, passed);
    };

    // Extended memory starts at 1 MB, so the last full megabyte begins at the address equal to its
    // size; hence <=. With F00000h bytes the loop visits 100000h to F00000h. Less than 1 MB means
    // no transfer and a pass.
    for (uint32_t a = 0x100000; a <= extended; a += 0x100000) {
        copy_block(a, b.phys(kSave));
        copy_block(b.phys(kPattern), a);

        // The master clear resets the low/high byte order, on which the paired writes to ports 04h
        // and 05h depend.
        pcsim::outb(0x0D, 0x00);
        pcsim::outb(0x0A, 0x06);
        pcsim::outb(0x04, 0x00);
        pcsim::outb(0x04, 0x00);
        // The count register holds the length less one: 01FFh moves 512 bytes.
        pcsim::outb(0x05, 0xFF);
        pcsim::outb(0x05, 0x01);
        // With the offset at 0 and megabyte steps, the page bytes carry the whole address:
        // 1200000h gives 20h here and 01h in port 481h.
        pcsim::outb(0x81, uint8_t(a >> 16));
        pcsim::outb(0x481, uint8_t(a >> 24));  // after the low page, which clears it
        // Single transfers from device to memory on channel 2. The channel is unmasked only after
        // mode, address and count are set.
        pcsim::outb(0x0B, 0x46);
        pcsim::outb(0x08, 0x00);
        pcsim::outb(0x0A, 0x02);

        uint8_t media = pcsim::peekb({0x0040, 0x0090});
        // An MFM read of cylinder 0, head 0, sector 1 with 512 bytes, the same sector that
        // read_reference left in slot 0.
        const uint8_t command[9] = {
            0x46, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x2A, uint8_t((media & 0xC0) == 0 ? 0x1B : 0x2A)};
        for (uint8_t c : command) fdc_send(c);
        // Bit 2 is channel 2's terminal count. The limit is about 10 seconds on a 25 MHz
        // processor.
        for (int round = 0; round < 2000 && !(pcsim::inb(0x08) & 0x04); ++round) loop_delay(1);
        pcsim::outb(0x0D, 0x00);

        std::array<uint8_t, 10> result;
        // FFh has the top two bits set, so a controller that returns nothing ends in the abort
        // below.
        result.fill(0xFF);
        for (int poll = 0; poll < 10; ++poll) {
            if ((pcsim::inb(0x3F4) & 0xC0) == 0xC0) result[size_t(poll)] = pcsim::inb(0x3F5);
            loop_delay(1);
        }
        copy_block(a, b.phys(kReadBack));
        copy_block(b.phys(kSave), a);  // A's bytes come back before every way out
        // Nonzero top bits in the first status byte mean that the diskette command did not end
        // normally. That says nothing about DMA, so the subtest aborts rather than fails.
        if (result[0] & 0xC0) {
            put_mask_back();
            return kTmSubtestAborted;
        }
        for (uint16_t i = 0; i < kSector; ++i) {
            uint8_t got = pcsim::peekb({b.seg, uint16_t(kSector * kReadBack + i)});
            uint8_t want = pcsim::peekb({b.seg, i});
            if (got != want) {
                // The timer and keyboard are back before the report goes out.
                put_mask_back();
                man_report(15, tm_format(man_msg(kMsgDmaData), got, want, static_cast<unsigned long>(a + i)));
                return kTmSubtestFailed;
            }
        }
    }
    put_mask_back();
    return kTmSubtestPassed;
}
