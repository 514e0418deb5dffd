#pragma once
// The EISA configuration memory's battery-backed contents: each slot's function blocks.

#include <cstddef>
#include <cstdint>

namespace pcsim {

namespace eisa_config {
inline constexpr int kSlots = 64;          // 0 the system board, 1-15 expansion slots, 16-63 virtual
inline constexpr int kMaxBlocks = 128;     // function blocks over all slots
inline constexpr size_t kBlockSize = 320;  // one function block
}  // namespace eisa_config

struct [[gnu::packed]] EisaConfigState {
    // The function blocks, slot by slot in slot order, each slot's in function order.
    uint8_t blocks[eisa_config::kMaxBlocks][eisa_config::kBlockSize];
    uint8_t functions[eisa_config::kSlots];  // each slot's function count
    uint16_t last_clear;                     // the word given at the last clear of the store
    uint8_t next_slot;                       // the slot that the next block write fills
    uint8_t initialised;                     // contents set once for the machine's life
    uint32_t writes_this_run;                // slot writes since the run or boot began
    uint8_t reserved[8];
};
static_assert(offsetof(EisaConfigState, functions) == 40960);
static_assert(offsetof(EisaConfigState, last_clear) == 41024);
static_assert(offsetof(EisaConfigState, next_slot) == 41026);
static_assert(offsetof(EisaConfigState, initialised) == 41027);
static_assert(offsetof(EisaConfigState, writes_this_run) == 41028);
static_assert(sizeof(EisaConfigState) == 41040);

}  // namespace pcsim
