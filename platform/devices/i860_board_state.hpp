#pragma once
// The shared state of the i860 applications-processor board.

#include <cstddef>
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] I860BoardState {
    uint8_t c02;      // C02h as written; bit 5 clear holds the i860
    uint8_t c06;      // C06h bit 6, the attention mask
    uint8_t command;  // the command being run, FFh none (held, hung, or not started)
    uint8_t line;     // the IRQ the board asserts, plus one; 0 none
    uint8_t half;     // the RTC periods' parity, for the fault that counts every other
    uint8_t reserved[3];
    uint64_t start_ns;  // machine time at which a restart reads its command, kNever when none
};
static_assert(sizeof(I860BoardState) == 16);
static_assert(offsetof(I860BoardState, start_ns) == 8);

}  // namespace pcsim
