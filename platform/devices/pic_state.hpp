#pragma once
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] Pic8259State {
    uint8_t irr;
    uint8_t isr;
    uint8_t imr;
    uint8_t init_step;  // 0 operational, 2-4 expecting that initialisation word
    uint8_t icw1;
    uint8_t icw4;
    uint8_t vector_base;
    uint8_t read_isr;         // OCW3: even-port reads return the ISR instead of the IRR
    uint8_t poll;             // OCW3 poll command pending
    uint8_t lines;            // input levels
    uint8_t lowest_priority;  // level with the lowest priority (rotation), 7 after initialisation
    uint8_t special_mask;
    uint8_t elcr;  // EISA edge/level control: set bits are level-triggered
    uint8_t reserved[3];
};
static_assert(sizeof(Pic8259State) == 16);

struct [[gnu::packed]] PicState {
    Pic8259State chip[2];  // master (20h, 21h, 4D0h), slave (A0h, A1h, 4D1h)
};

}  // namespace pcsim
