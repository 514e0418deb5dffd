#include "platform/bios/cmos_ports.hpp"

#include "platform/devices/rtc.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using rtc::kDataPort;
using rtc::kIndexPort;  // reads back as last written
constexpr uint8_t kNmiMask = rtc::kNmiOff;

// Selects a register keeping the NMI mask as the machine has it, and puts the index a program left
// selected back afterwards.
class IndexGuard {
  public:
    IndexGuard(Machine& m, uint8_t reg) : m_(m), saved_(m.in8(kIndexPort)) {
        m_.out8(kIndexPort, uint8_t((saved_ & kNmiMask) | (reg & ~kNmiMask)));
    }
    ~IndexGuard() { m_.out8(kIndexPort, saved_); }
    IndexGuard(const IndexGuard&) = delete;
    IndexGuard& operator=(const IndexGuard&) = delete;

  private:
    Machine& m_;
    uint8_t saved_;
};

}  // namespace

uint8_t cmos_port_read(Machine& m, uint8_t reg) {
    IndexGuard g(m, reg);
    return m.in8(kDataPort);
}

void cmos_port_write(Machine& m, uint8_t reg, uint8_t value) {
    IndexGuard g(m, reg);
    m.out8(kDataPort, value);
}

}  // namespace pcsim
