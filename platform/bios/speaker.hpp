#pragma once
// The BIOS's own beeps: the speaker driven by the 8254's channel 2 through port 61h.

#include <cstdint>

namespace pcsim {

class Machine;

// A tone of 1193182 / divisor Hz for `ns` of machine time; port 61h is put back afterwards.
void speaker_tone(Machine& m, uint16_t divisor, uint64_t ns);

// The bell of the teletype and of a full keyboard buffer: 896 Hz for 1/8 s.
void bios_beep(Machine& m);

}  // namespace pcsim
