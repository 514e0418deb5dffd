#pragma once
// A beep: BEL printed to standard output.

namespace forms {

void boop();

}  // namespace forms
