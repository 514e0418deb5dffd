#include "console/clcmos.hpp"
#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"

namespace {
constexpr uint16_t kAddressPort = 0x74;  // low byte at 74h, high byte at 75h
constexpr uint16_t kDataPort = 0x76;
constexpr uint16_t kGatePort = 0x107;

// Port 107h answers only while the system board is in set-up mode.
void set_gate(uint8_t and_mask, uint8_t or_mask) {
    pcsim::outb(0x94, 0x7F);
    pcsim::outb(0x96, 0x00);
    pcsim::outb(kGatePort, uint8_t((pcsim::inb(kGatePort) & and_mask) | or_mask));
    pcsim::outb(0x94, 0xFF);
    pcsim::outb(0x96, 0x00);
}
}  // namespace

uint8_t cl_xcmos_read(uint16_t address) {
    pcsim::outw(kAddressPort, address);
    uint8_t value = pcsim::inb(kDataPort);
    pcsim::outw(kAddressPort, kXcmosParkAddress);
    return value;
}

void cl_kxcmos_enable() {
    if (eisa_chk()) return;
    set_gate(0xFF, 0x81);
}

void cl_kxcmos_disable() {
    if (eisa_chk()) return;
    set_gate(0x7F, 0x01);
}

int cl_kxcmos_read(uint16_t address) {
    if (eisa_chk()) return 1;
    if (!cl_kst_mach()) return 0;
    cl_kxcmos_enable();
    uint8_t value = cl_xcmos_read(address);
    cl_kxcmos_disable();
    return int8_t(value);
}
