/*
 * Sounds the speaker by setting timer channel 2 to a square wave and opening its gate in port B,
 * then idles the machine until the time is up, so callers wait for the whole tone.
 */
#include "platform/bios/speaker.hpp"

#include "platform/devices/pit.hpp"
#include "platform/devices/system_control.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void speaker_tone(Machine& m, uint16_t divisor, uint64_t ns) {
    m.out8(pit::kControlPort, pit::kSelect2 | pit::kAccessLsbMsb | pit::kMode3);
    // Low byte first, then high, as the control word announced.
    m.out8(pit::kCounter2Port, uint8_t(divisor));
    m.out8(pit::kCounter2Port, uint8_t(divisor >> 8));
    uint8_t saved = m.in8(sysctl::kPortB);
    m.out8(sysctl::kPortB, uint8_t(saved | sysctl::kGate2 | sysctl::kSpeakerData));
    uint64_t end = m.now() + ns;
    while (m.now() < end) m.idle();
    m.out8(sysctl::kPortB, saved);
}

void bios_beep(Machine& m) {
    speaker_tone(m, 0x0533, kNsPerSec / 8);
}

}  // namespace pcsim
