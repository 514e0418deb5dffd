/*
 * Writes CMOS and extended CMOS through index and data ports, moving the index to a resting place
 * after each write. The gated upper part goes through cl_xcmos_write between enable and disable.
 */
#include "console/clcmos.hpp"
#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"
#include "utilities/nvload/util_build.hpp"

namespace {

constexpr uint16_t kCmosIndex = 0x70, kCmosData = 0x71;
constexpr uint8_t kNmiMask = 0x80;
constexpr uint16_t kXcmosAddress = 0x74, kXcmosData = 0x76;
// The short I/O delay: a write to a port nothing decodes.
constexpr uint16_t kDelayPort = 0xED;

}  // namespace

void cl_cmos_write(uint8_t reg, uint8_t value) {
    // An interrupt handler that selected another register between the two writes would misdirect
    // the value. Interrupts are on afterwards, whatever the caller had.
    pcsim::cli();
    pcsim::outb(kCmosIndex, reg);
    pcsim::outb(kCmosData, value);
    pcsim::sti();
    pcsim::outb(kCmosIndex, uint8_t((reg & kNmiMask) | kCmosStatusD));
    pcsim::outb(kDelayPort, 0);
    pcsim::inb(kCmosData);
}

void cl_xcmos_write(uint16_t address, uint8_t value) {
    pcsim::outw(kXcmosAddress, address);
    pcsim::outb(kXcmosData, value);
    pcsim::outw(kXcmosAddress, kXcmosParkAddress);
}

void cl_kxcmos_write(uint16_t address, uint8_t value) {
    // Leaves before the gate is touched.
    if (eisa_chk() || !cl_kst_mach()) return;
    cl_kxcmos_enable();
    cl_xcmos_write(address, value);
    cl_kxcmos_disable();
}
