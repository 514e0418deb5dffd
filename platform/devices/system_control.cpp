#include "platform/devices/system_control.hpp"

#include "platform/devices/pit.hpp"
#include "platform/devices/reset_request.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr uint8_t kParityOff = 0x04, kChannelCheckOff = 0x08;
constexpr uint8_t kParitySeen = 0x80, kChannelCheckSeen = 0x40;
}  // namespace

void SystemControl::claim(Machine& m) {
    m.bus().claim(sysctl::kPortB, sysctl::kPortB, this);
    m.bus().claim(sysctl::kPortA, sysctl::kPortA, this);
}

void SystemControl::power_on() {
    *s_ = {};  // both NMI sources on, as the POST leaves them
    m_.core().cpu.a20_fast = 0;
}

uint8_t SystemControl::in8(uint16_t port) {
    if (port == sysctl::kPortA) return uint8_t((s_->port92 & ~0x02) | (m_.core().cpu.a20_fast ? 0x02 : 0));
    uint8_t v = uint8_t(s_->nmi_status | s_->nmi_disable);
    if (pit_.gate2()) v |= 0x01;
    if (pit_.speaker_data()) v |= 0x02;
    if (pit_.refresh_toggle()) v |= 0x10;
    if (pit_.out2()) v |= 0x20;
    return v;
}

void SystemControl::out8(uint16_t port, uint8_t v) {
    if (port == sysctl::kPortA) {
        bool reset = (v & 0x01) && !(s_->port92 & 0x01);
        s_->port92 = v;
        m_.core().cpu.a20_fast = (v & 0x02) ? 1 : 0;
        if (reset) request_machine_reset(m_);
        return;
    }
    s_->nmi_disable = v & (kParityOff | kChannelCheckOff);
    if (v & kParityOff) s_->nmi_status &= uint8_t(~kParitySeen);
    if (v & kChannelCheckOff) s_->nmi_status &= uint8_t(~kChannelCheckSeen);
    pit_.set_gate2(v & 0x01);
    pit_.set_speaker_data(v & 0x02);
}

void SystemControl::parity_error() {
    if (s_->nmi_disable & kParityOff) return;
    s_->nmi_status |= kParitySeen;
    m_.raise_nmi();
}

void SystemControl::channel_check() {
    if (s_->nmi_disable & kChannelCheckOff) return;
    s_->nmi_status |= kChannelCheckSeen;
    m_.raise_nmi();
}

}  // namespace pcsim
