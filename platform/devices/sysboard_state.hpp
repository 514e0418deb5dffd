#pragma once
// Shared states of the maker's system-board registers, the memory-map SRAM, the configuration
// EEPROM and the EISA second timer block.

#include <cstddef>
#include <cstdint>

#include "platform/devices/pit_state.hpp"

namespace pcsim {

inline constexpr int kMapEntries = 8192;
inline constexpr int kEepromPages = 256;
inline constexpr int kEepromPageBytes = 32;

struct [[gnu::packed]] SystemBoardState {
    uint8_t c00;          // C00h as written (bit 7 is read from the profile)
    uint8_t c01;          // C01h
    uint8_t c03;          // C03h, the EEPROM page
    uint8_t eeprom_made;  // the EEPROM holds a made machine's contents (FFh when made)
    uint8_t reserved[4];
    uint8_t map[kMapEntries];
    uint8_t eeprom[kEepromPages][kEepromPageBytes];
};
static_assert(offsetof(SystemBoardState, map) == 8);
static_assert(offsetof(SystemBoardState, eeprom) == 8 + kMapEntries);

struct [[gnu::packed]] EisaTimer2State {
    PitChannelState ch[3];  // counter 0 the fail-safe timer, 2 the speed control; 1 is not wired
    uint8_t port461;        // bits 0-3 as written
    uint8_t nmi_seen;       // a fail-safe NMI came (461h bit 7)
    uint8_t fired;          // the current count's terminal count has raised its NMI
    uint8_t reserved[5];
    uint64_t due_ns;  // machine time of the fail-safe terminal count, kNever when none
};
static_assert(offsetof(EisaTimer2State, port461) == 3 * sizeof(PitChannelState));

}  // namespace pcsim
