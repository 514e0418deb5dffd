#pragma once
// BIOS state that is no part of the PC's memory but must persist across the programs of a run, in
// the state file's BIOS area.

#include <cstddef>
#include <cstdint>

namespace pcsim {

class Machine;

struct [[gnu::packed]] BiosState {
    // Key script release (key_script_feed.hpp): the run of polls that found no key, since the
    // program last showed progress.
    uint32_t empty_polls;
    uint32_t screen_at_poll;  // the text screen's hash at the last poll
    uint64_t first_empty_poll_ns;
    // A pause item being waited out: the machine time at which it ends, 0 while none runs.
    uint64_t pause_end_ns;
    uint64_t progress_at_poll;  // Machine::progress_mark at the last poll
    // The MCA ESDI BIOS's last command-complete status of drives 80h and 81h.
    uint8_t esdi_status[2][14];
    uint64_t screen_checked_ns;  // when a run of polls that counts as waiting last compared the screen
    uint8_t reserved[180];
};
static_assert(offsetof(BiosState, first_empty_poll_ns) == 8);
static_assert(offsetof(BiosState, pause_end_ns) == 16);
static_assert(offsetof(BiosState, progress_at_poll) == 24);
static_assert(offsetof(BiosState, esdi_status) == 32);
static_assert(offsetof(BiosState, screen_checked_ns) == 60);
static_assert(sizeof(BiosState) == 248);

// Binds the BIOS area (once per process) and returns its record.
void bind_bios_state(Machine& m);
BiosState& bios_state(Machine& m);

}  // namespace pcsim
