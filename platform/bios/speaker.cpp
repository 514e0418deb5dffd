#include "platform/bios/speaker.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

void speaker_tone(Machine& m, uint16_t divisor, uint64_t ns) {
    m.out8(0x43, 0xB6);  // channel 2, low then high byte, mode 3
    m.out8(0x42, uint8_t(divisor));
    m.out8(0x42, uint8_t(divisor >> 8));
    uint8_t saved = m.in8(0x61);
    m.out8(0x61, uint8_t(saved | 0x03));
    uint64_t end = m.now() + ns;
    while (m.now() < end) m.idle();
    m.out8(0x61, saved);
}

void bios_beep(Machine& m) {
    speaker_tone(m, 0x0533, kNsPerSec / 8);
}

}  // namespace pcsim
