#pragma once
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] BoardSetupState {
    uint8_t port94;            // last value written to 94h
    uint8_t port96;            // last value written to 96h
    uint8_t port107;           // the board's set-up register; bit 7 opens extended CMOS 0800h-1FFFh
    uint8_t id_ports_read;     // a zero reading in progress: bit 0 port 100h read, bit 1 port 101h
    uint32_t zero_reads_left;  // fault: identifier readings that still answer 0
};
static_assert(sizeof(BoardSetupState) == 8);

}  // namespace pcsim
