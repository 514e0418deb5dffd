/*
 * Implements the system control ports: port B with its NMI masks, NMI status and timer bits, and
 * port A with fast A20 and fast reset. Port B is put together at each read from the stored NMI
 * bits and the live timer. Parity and channel-check events latch a status bit and raise an NMI
 * unless masked.
 */
#include "platform/devices/system_control.hpp"

#include "platform/devices/pit.hpp"
#include "platform/devices/reset_request.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace sysctl;

void SystemControl::claim(Machine& m) {
    m.bus().claim(kPortB, kPortB, this);
    m.bus().claim(kPortA, kPortA, this);
    // The memory-fault model may be absent; when present, it reports parity errors through this
    // callback.
    if (MemoryFaults* f = m.memory_faults()) f->set_parity_sink([this] { parity_error(); });
}

SystemControl::SystemControl(Machine& m, SystemControlState* s, Pit& pit) : m_(m), s_(s), pit_(pit) {
    const ProfileTable& root = m.profile().root();
    // Limited to bit 3, as in8 applies the fault to the low four bits only.
    p61_stuck_ = StuckBit::read(root, "faults.port61_stuck", 3);
    std::string a20 = root.get_string("faults.a20", "");
    if (a20 == "stuck_on") {
        a20_stuck_ = 1;
    } else if (a20 == "stuck_off") {
        a20_stuck_ = 2;
    } else if (!a20.empty()) {
        root.fail("faults.a20", "expected \"stuck_on\" or \"stuck_off\", not \"" + a20 + "\"");
    }
    m.core().cpu.a20_stuck = a20_stuck_;
}

void SystemControl::power_on() {
    *s_ = {};  // both NMI sources on, as the POST leaves them
    m_.core().cpu.a20_fast = 0;
}

uint8_t SystemControl::in8(uint16_t port) {
    // The A20 bit comes from the processor's current state, not from the last byte written.
    if (port == kPortA) return uint8_t((s_->port92 & ~kFastA20) | (m_.core().cpu.a20_fast ? kFastA20 : 0));
    uint8_t v = uint8_t(s_->nmi_status | s_->nmi_disable);
    if (pit_.gate2()) v |= kGate2;
    if (pit_.speaker_data()) v |= kSpeakerData;
    if (pit_.refresh_toggle()) v |= kRefreshToggle;
    if (pit_.out2()) v |= kOut2;
    return uint8_t((v & 0xF0) | (p61_stuck_.apply(v) & 0x0F));
}

void SystemControl::out8(uint16_t port, uint8_t v) {
    if (port == kPortA) {
        // Only a change from 0 to 1 resets; writing the bit again while it is set does nothing.
        bool reset = (v & kFastReset) && !(s_->port92 & kFastReset);
        s_->port92 = v;
        m_.core().cpu.a20_fast = (v & kFastA20) ? 1 : 0;
        if (reset) request_machine_reset(m_);
        return;
    }
    s_->nmi_disable = v & (kParityOff | kChannelCheckOff);
    // Masking a source also clears its latched status, which is how a handler acknowledges the
    // NMI.
    if (v & kParityOff) s_->nmi_status &= uint8_t(~kParitySeen);
    if (v & kChannelCheckOff) s_->nmi_status &= uint8_t(~kChannelCheckSeen);
    pit_.set_gate2(v & kGate2);
    pit_.set_speaker_data(v & kSpeakerData);
}

void SystemControl::parity_error() {
    // A masked error is dropped without being latched, so unmasking later raises no NMI for it.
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
