#include "apps/mainmenu/cmos_access.hpp"

#include "platform/machine/program_io.hpp"

namespace mainmenu {

namespace {

constexpr uint16_t kIndexPort = 0x70;
constexpr uint16_t kDataPort = 0x71;
constexpr uint8_t kStatusD = 0x0D;
constexpr uint8_t kNmiMask = 0x80;
constexpr uint16_t kMaxPairs = 128;

// The delay after a port access: a write to a port nothing decodes (one bus cycle).
constexpr uint16_t kDelayPort = 0xED;
void io_delay() {
    pcsim::outb(kDelayPort, 0);
}

void out_delayed(uint16_t port, uint8_t v) {
    pcsim::outb(port, v);
    io_delay();
}

// Steps 1-3 of every access: masks NMI on register 0Dh, reads it, then disables interrupts.
// Writers delay once more after the read.
uint32_t open_frame(bool delay_after_read) {
    const uint32_t flags = pcsim::pushf();
    out_delayed(kIndexPort, kStatusD | kNmiMask);
    pcsim::inb(kDataPort);
    if (delay_after_read) io_delay();
    pcsim::cli();
    return flags;
}

// Leaves the index on register 0Dh with NMI enabled and restores the caller's flags.
void close_frame(uint32_t flags) {
    out_delayed(kIndexPort, kStatusD);
    pcsim::inb(kDataPort);
    io_delay();
    pcsim::popf(flags);
}

void transfer(uint8_t reg, uint8_t value) {
    out_delayed(kIndexPort, reg);
    out_delayed(kDataPort, value);
}

}  // namespace

uint8_t cmos_read(uint16_t reg) {
    const uint32_t flags = open_frame(false);
    out_delayed(kIndexPort, uint8_t(reg));
    const uint8_t value = pcsim::inb(kDataPort);
    io_delay();
    close_frame(flags);
    return value;
}

void cmos_write(uint16_t value, uint16_t reg) {
    const uint32_t flags = open_frame(true);
    transfer(uint8_t(reg), uint8_t(value));
    close_frame(flags);
}

void cmos_write_word(uint16_t value, uint16_t reg) {
    const uint32_t flags = open_frame(true);
    transfer(uint8_t(reg), uint8_t(value >> 8));
    transfer(uint8_t(reg + 1), uint8_t(value));
    close_frame(flags);
}

void cmos_write_list(pcsim::FarPtr pairs, uint16_t count) {
    const uint16_t n = count & 0xFF;
    if (n == 0 || n > kMaxPairs) return;
    const uint32_t flags = open_frame(true);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t at = uint8_t(2 * i);  // the list index is a byte
        transfer(pcsim::peekb(pairs + at), pcsim::peekb(pairs + uint8_t(at + 1)));
    }
    close_frame(flags);
}

void cmos_update_checksum() {
    uint16_t sum = 0;
    for (uint16_t reg = 0x10; reg <= 0x2D; ++reg) sum = uint16_t(sum + cmos_read(reg));
    cmos_write_word(sum, 0x2E);
}

void cmos_clear_and_checksum() {
    cmos_write(0, 0x22);
    cmos_update_checksum();
}

}  // namespace mainmenu
