#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

// The coprocessor's registers; each stack register holds the host's long double.
struct [[gnu::packed]] X87State {
    uint8_t st[8][16];    // physical registers
    uint16_t control;     // control word
    uint16_t status;      // status word without TOP (bits 11-13 come from `top`)
    uint8_t top;          // 0-7
    uint8_t tag_empty;    // bit per physical register: empty
    uint8_t error_latch;  // the FERR# latch driving IRQ 13 (cleared by a write to port F0h)
    uint8_t reserved[9];
};
static_assert(offsetof(X87State, control) == 128);
static_assert(sizeof(X87State) == 144);

}  // namespace pcsim
