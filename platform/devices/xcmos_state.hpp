#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

inline constexpr uint32_t kXcmosSize = 8192;

struct [[gnu::packed]] XcmosState {
    uint8_t data[kXcmosSize];
    uint16_t address;        // ports 75h (high) and 74h (low)
    uint8_t initialised;     // contents set once for the machine's life (a reset keeps them)
    uint8_t mailbox_status;  // 7F02h: bit 0 an answer waits at 7F03h, bit 1 ready for data
    uint8_t mailbox_answer;  // 7F03h
    uint8_t mailbox_step;    // 1: 03h came to 7F02h, 1Ah next makes it ready
    uint8_t reserved[2];
};
static_assert(sizeof(XcmosState) == kXcmosSize + 8);
static_assert(offsetof(XcmosState, address) == kXcmosSize);

}  // namespace pcsim
