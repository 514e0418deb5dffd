#include "platform/devices/system_control.hpp"

#include "platform/devices/pit.hpp"
#include "platform/devices/reset_request.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace sysctl;

void SystemControl::claim(Machine& m) {
    m.bus().claim(kPortB, kPortB, this);
    m.bus().claim(kPortA, kPortA, this);
}

void SystemControl::power_on() {
    *s_ = {};  // both NMI sources on, as the POST leaves them
    m_.core().cpu.a20_fast = 0;
}

uint8_t SystemControl::in8(uint16_t port) {
    if (port == kPortA) return uint8_t((s_->port92 & ~kFastA20) | (m_.core().cpu.a20_fast ? kFastA20 : 0));
    uint8_t v = uint8_t(s_->nmi_status | s_->nmi_disable);
    if (pit_.gate2()) v |= kGate2;
    if (pit_.speaker_data()) v |= kSpeakerData;
    if (pit_.refresh_toggle()) v |= kRefreshToggle;
    if (pit_.out2()) v |= kOut2;
    return v;
}

void SystemControl::out8(uint16_t port, uint8_t v) {
    if (port == kPortA) {
        bool reset = (v & kFastReset) && !(s_->port92 & kFastReset);
        s_->port92 = v;
        m_.core().cpu.a20_fast = (v & kFastA20) ? 1 : 0;
        if (reset) request_machine_reset(m_);
        return;
    }
    s_->nmi_disable = v & (kParityOff | kChannelCheckOff);
    if (v & kParityOff) s_->nmi_status &= uint8_t(~kParitySeen);
    if (v & kChannelCheckOff) s_->nmi_status &= uint8_t(~kChannelCheckSeen);
    pit_.set_gate2(v & kGate2);
    pit_.set_speaker_data(v & kSpeakerData);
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
