#pragma once
// The module's body, given the two i860 programs it loads (the board's own in I86_TST.EXE).

#include <cstdint>
#include <span>

struct I86Programs {
    std::span<const uint8_t> reset;  // RESET.OUT
    std::span<const uint8_t> main;   // I860.OUT
};

int i86_main(int argc, char** argv, const I86Programs& programs);
