#pragma once
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] SystemControlState {
    uint8_t nmi_disable;  // port 61h bits 2 (parity check off) and 3 (channel check off)
    uint8_t nmi_status;   // port 61h bits 7 (parity error seen) and 6 (channel check seen)
    uint8_t port92;       // last value written to port 92h
    uint8_t reserved[5];
};
static_assert(sizeof(SystemControlState) == 8);

}  // namespace pcsim
