/*
 * Talks to the keyboard controller by polling its status port, with counted loops so that a dead
 * controller cannot hang the program. Commands and data go through one send routine that differs
 * only in the port; the password check, load and lock are sequences built on it. The mailbox
 * exchange is separate and uses the extended-CMOS ports.
 */
#include "utilities/tlock/kbc_password.hpp"

#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"

namespace tlock {

namespace {

constexpr uint16_t kData = 0x60, kStatus = 0x64;
constexpr uint8_t kOutputFull = 0x01, kInputFull = 0x02;
constexpr uint8_t kCheck = 0xA4, kLoad = 0xA5, kSecurityOn = 0xA6, kInstalled = 0xFA;
constexpr uint8_t kEnterCode = 0x1C, kLeftShiftCode = 0x2A;

constexpr uint16_t kXcmosLow = 0x74, kXcmosHigh = 0x75, kXcmosData = 0x76;
constexpr uint32_t kMailboxPolls = 65536;

bool send(uint16_t port, uint8_t v) {
    bool ready = false;
    for (uint32_t i = 0; i < 65536 && !ready; ++i) {
        cl_refresh_wait(132);
        uint8_t st = pcsim::inb(kStatus);
        // A byte waiting in the output buffer is read and dropped. Readiness is judged from the
        // status taken before that, so it takes another pass to succeed.
        if (st & kOutputFull) pcsim::inb(kData);
        ready = !(st & (kOutputFull | kInputFull));
    }
    if (!ready) return false;
    pcsim::outb(port, v);
    // Gives the controller time to take the byte; running out here still counts as sent.
    for (int i = 0; i < 331; ++i) {
        cl_refresh_wait(2);
        if (!(pcsim::inb(kStatus) & kInputFull)) break;
    }
    return true;
}

void write_ram(uint8_t address, uint8_t v) {
    // The write command is 60h plus the address, so 13h goes out as 73h. The value follows only if
    // the command was sent.
    if (kbc_command(uint8_t(0x60 + address))) kbc_data(v);
}

// Reads the mailbox byte at 7Fxxh until a bit is set, at most 65,536 times; the last value read.
uint8_t poll_mailbox(uint8_t low, uint8_t bit) {
    pcsim::outb(kXcmosLow, low);
    uint8_t v = 0;
    for (uint32_t i = 0; i < kMailboxPolls; ++i) {
        v = pcsim::inb(kXcmosData);
        if (v & bit) break;
    }
    return v;
}

}  // namespace

bool kbc_command(uint8_t command) {
    return send(kStatus, command);
}

bool kbc_data(uint8_t data) {
    return send(kData, data);
}

std::optional<uint8_t> kbc_read() {
    for (int i = 0; i < 662; ++i) {
        cl_refresh_wait(2);
        if (pcsim::inb(kStatus) & kOutputFull) return pcsim::inb(kData);
    }
    return std::nullopt;
}

bool password_installed() {
    if (!kbc_command(kCheck)) return false;
    std::optional<uint8_t> answer = kbc_read();
    return answer && *answer == kInstalled;
}

bool load_password(std::span<const uint8_t> codes) {
    if (!kbc_command(kLoad)) return false;
    for (uint8_t c : codes) {
        if (c == 0) break;
        if (!kbc_data(c)) return false;
    }
    return kbc_data(kEnterCode) && kbc_data(0x00);
}

void lock_keyboard() {
    write_ram(0x13, 0xFF);
    write_ram(0x14, 0xFF);
    write_ram(0x16, kLeftShiftCode);
    write_ram(0x17, kLeftShiftCode);
    kbc_command(kSecurityOn);
}

void xcmos_mailbox_exchange() {
    // The high address byte stays 7Fh for the whole exchange; later steps change only the low one.
    pcsim::outb(kXcmosHigh, 0x7F);
    pcsim::outb(kXcmosLow, 0x02);
    pcsim::outb(kXcmosData, 0x03);
    pcsim::outb(kXcmosData, 0x1A);
    uint8_t status = poll_mailbox(0x02, 0x02);
    // Bit 0 set means a byte is read from 7F03h and dropped before 48h is written there.
    if (status & 0x01) {
        pcsim::outb(kXcmosLow, 0x03);
        pcsim::inb(kXcmosData);
    }
    pcsim::outb(kXcmosLow, 0x03);
    pcsim::outb(kXcmosData, 0x48);
    poll_mailbox(0x02, 0x01);
    pcsim::outb(kXcmosLow, 0x03);
    pcsim::inb(kXcmosData);  // the answer, not used further
}

}  // namespace tlock
