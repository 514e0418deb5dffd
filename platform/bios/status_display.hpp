#pragma once
// The maker's status-display service: INT 10h AX=AA0Eh announces a report, AX=AA0Fh hands it
// over at ES:DI (text ended by FFh). Machines of the maker's (profile machine.maker set) take the
// report, record it in the trace (TraceKind::bios_status: port = its length, value = the number of
// reports so far) and keep the last one for tests and `pcsim`; other machines leave every
// register unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bios/bios_state.hpp"

namespace pcsim {

class Machine;
struct Regs;

inline constexpr size_t kStatusTextMax = 127;  // bytes kept of one report

// In the BIOS area behind BiosState.
struct [[gnu::packed]] StatusDisplayState {
    uint32_t reports;   // reports taken since the machine was made
    uint8_t announced;  // AA0Eh seen, AA0Fh not yet
    uint8_t length;     // bytes of text
    uint8_t reserved[2];
    char text[kStatusTextMax + 1];  // the last report, without its FFh, NUL-terminated
};
static_assert(sizeof(StatusDisplayState) == 136);
inline constexpr size_t kStatusDisplayOffset = 256;
static_assert(sizeof(BiosState) <= kStatusDisplayOffset);

// AH=AAh of INT 10h; false when the machine has no such service (nothing changed).
bool bios_status_display(Machine& m, Regs& r);
StatusDisplayState& status_display_state(Machine& m);
// The last report's text (without FFh), empty before the first.
std::string last_status_report(Machine& m);

}  // namespace pcsim
