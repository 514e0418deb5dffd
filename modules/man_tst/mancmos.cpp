// CMOS and CONFIG: CMOS RAM registers 10h-3Fh, every byte of the configuration EEPROM.

#include "console/clcmos.hpp"
#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clwin.hpp"

namespace {

// The EEPROM is seen through 32 ports, C20h to C3Fh, one page at a time; port C03h selects the
// page. 256 pages of 32 bytes make 8192 bytes.
constexpr uint16_t kEepromWindow = 0xC20;
constexpr int kPages = 256, kPageBytes = 32;

struct Mismatch {
    uint8_t got, expected;
};

// Leaves v in the register, so the caller has to restore it; *out is written only on a mismatch.
bool first_mismatch(uint8_t reg, uint8_t v, Mismatch* out) {
    cl_cmos_put(reg, v);
    uint8_t got = cl_cmos_get(reg);
    if (got == v) return false;
    *out = {got, v};
    return true;
}

// 500 periods of the refresh toggle.
void man_eeprom_wait() {
    // A wait that returns false ends the whole delay, so a toggle that stands still cannot hold it
    // up 500 times.
    for (int i = 0; i < 500; ++i) {
        if (!man_refresh_wait_while(true) || !man_refresh_wait_while(false)) return;
    }
}

// Bit 6 of port C00h is set and bit 7 cleared for the write, and both are clear afterwards: 85h
// becomes 45h, then 05h. The page stays selected, and interrupts are on at return whatever they
// were before.
void eeprom_write_phase(uint8_t page, const uint8_t* bytes, int first, int count) {
    uint8_t c00 = pcsim::inb(0xC00);
    pcsim::cli();
    pcsim::outb(0xC03, page);
    pcsim::outb(0xC00, uint8_t((c00 & 0x7F) | 0x40));
    for (int k = 0; k < count; ++k) pcsim::outb(uint16_t(kEepromWindow + first + k), bytes[k]);
    man_eeprom_wait();
    pcsim::outb(0xC00, uint8_t(c00 & 0x3F));
    pcsim::sti();
}

void man_eeprom_page_restore(uint8_t page, const uint8_t* saved) {
    eeprom_write_phase(page, saved, 0, kPageBytes);
}

// Puts back offset 0 of each page, the only byte the page-number pass changes.
void man_eeprom_first_restore(const uint8_t* firsts) {
    for (int p = 0; p < kPages; ++p) eeprom_write_phase(uint8_t(p), &firsts[p], 0, 1);
}

// Writes the page with `value(k)` and reads it back; the first difference is reported after the
// page is restored.
bool page_holds(uint8_t page, const uint8_t* saved, uint8_t (*value)(int)) {
    // On success the page still holds the pattern, so the caller must restore it.
    uint8_t bytes[kPageBytes];
    for (int k = 0; k < kPageBytes; ++k) bytes[k] = value(k);
    eeprom_write_phase(page, bytes, 0, kPageBytes);
    pcsim::outb(0xC03, page);
    for (int k = 0; k < kPageBytes; ++k) {
        uint8_t got = pcsim::inb(uint16_t(kEepromWindow + k));
        if (got != bytes[k]) {
            man_eeprom_page_restore(page, saved);
            man_report(19, tm_format(man_msg(kMsgEepromData), got, bytes[k], kEepromWindow + k, page));
            return false;
        }
    }
    return true;
}

}  // namespace

int man_cmos() {
    // Interrupts stay off until the saved values are back, so no handler meets the test values in
    // CMOS.
    pcsim::cli();
    uint8_t saved[0x30];
    for (int r = 0x10; r <= 0x3F; ++r) saved[r - 0x10] = cl_cmos_get(uint8_t(r));
    // A nonzero register 13h ends the test at 37h; the registers above are then only saved and
    // rewritten.
    int last = cl_cmos_get(0x13) ? 0x37 : 0x3F;
    Mismatch bad{};
    bool failed = false;
    // All registers get their own number before any is read. If 20h shared a cell with 10h,
    // reading 10h would give 20h.
    for (int r = 0x10; r <= last; ++r) cl_cmos_put(uint8_t(r), uint8_t(r));
    for (int r = 0x10; r <= last && !failed; ++r) {
        uint8_t got = cl_cmos_get(uint8_t(r));
        if (got != r) {
            bad = {got, uint8_t(r)};
            failed = true;
        }
    }
    // Then a single bit walks through each register, 01h to 80h.
    for (int r = 0x10; r <= last && !failed; ++r) {
        for (int bit = 0; bit < 8 && !failed; ++bit)
            failed = first_mismatch(uint8_t(r), uint8_t(1 << bit), &bad);
    }
    for (int r = 0x10; r <= 0x3F; ++r) cl_cmos_put(uint8_t(r), saved[r - 0x10]);
    pcsim::sti();
    if (!failed) return kTmSubtestPassed;
    man_report(17, tm_format(man_msg(kMsgCmosRam), bad.got, bad.expected));
    return kTmSubtestFailed;
}

int man_config() {
    // A break in mid-test would leave patterns in the EEPROM; each return below pairs this with
    // break_enable.
    break_disable();
    cl_win* w = cl_win_open(17, 22, 30, 79, 0x47);
    cl_win_str_ctr(w, man_msg(kMsgEepromWarning1), 0x47, 2);
    cl_win_str_ctr(w, man_msg(kMsgEepromWarning2), 0x47, 3);

    uint8_t kept_page = pcsim::inb(0xC03);
    uint8_t firsts[kPages];
    for (int p = 0; p < kPages; ++p) {
        pcsim::outb(0xC03, uint8_t(p));
        firsts[p] = pcsim::inb(kEepromWindow);
    }
    // Each page's first byte gets the page number, so two page numbers that reach the same page
    // show up on reading.
    for (int p = 0; p < kPages; ++p) {
        uint8_t v = uint8_t(p);
        eeprom_write_phase(uint8_t(p), &v, 0, 1);
    }
    for (int p = 0; p < kPages; ++p) {
        pcsim::outb(0xC03, uint8_t(p));
        uint8_t got = pcsim::inb(kEepromWindow);
        if (got != p) {
            cl_win_close(w);
            man_eeprom_first_restore(firsts);
            pcsim::outb(0xC03, kept_page);
            break_enable();
            man_report(19, tm_format(man_msg(kMsgEepromData), got, p, kEepromWindow, p));
            return kTmSubtestFailed;
        }
    }
    cl_win_close(w);
    man_eeprom_first_restore(firsts);

    for (int p = 0; p < kPages; ++p) {
        uint8_t saved[kPageBytes];
        pcsim::outb(0xC03, uint8_t(p));
        for (int k = 0; k < kPageBytes; ++k) saved[k] = pcsim::inb(uint16_t(kEepromWindow + k));
        // Byte 5 gets 05h, then FAh, so each bit is tried both ways. If the first pattern fails,
        // page_holds has already restored the page and the second is skipped.
        bool ok = page_holds(uint8_t(p), saved, [](int k) { return uint8_t(k); }) &&
                  page_holds(uint8_t(p), saved, [](int k) { return uint8_t(~k); });
        if (!ok) {
            pcsim::outb(0xC03, kept_page);
            break_enable();
            return kTmSubtestFailed;
        }
        man_eeprom_page_restore(uint8_t(p), saved);
    }
    pcsim::outb(0xC03, kept_page);
    break_enable();
    return kTmSubtestPassed;
}
