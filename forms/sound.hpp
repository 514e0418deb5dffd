#pragma once
// The form programs' beep: BEL to standard output (the console rings it).

#include <cstdint>

namespace forms {

// The frequency and duration are accepted for the callers' sake and not used.
void sound(int16_t frequency, int16_t duration);

}  // namespace forms
