#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] DmaChannelState {
    uint16_t base_address, current_address;
    uint16_t base_count, current_count;
    uint8_t mode;       // the mode register's bits 7-2
    uint8_t page;       // address bits 16-23 (the page register)
    uint8_t high_page;  // address bits 24-31 (the EISA high page)
    uint8_t reserved;
};
static_assert(sizeof(DmaChannelState) == 12);

struct [[gnu::packed]] DmaControllerState {
    uint8_t flip_flop;  // 0: the next byte of a 16-bit register is the low one
    uint8_t command;
    uint8_t status;  // bits 0-3 terminal count reached, 4-7 requests
    uint8_t mask;    // bit per channel
    uint8_t request;
    uint8_t reserved[3];
    DmaChannelState ch[4];
};
static_assert(offsetof(DmaControllerState, ch) == 8);

// Controller 0 serves channels 0-3 (bytes), controller 1 channels 4-7 (words; 4 is the cascade).
struct [[gnu::packed]] DmaState {
    DmaControllerState ctl[2];
};

}  // namespace pcsim
