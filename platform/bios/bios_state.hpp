#pragma once
// BIOS state that is no part of the PC's memory but must persist across the programs of a run, in
// the state file's BIOS area.

#include <cstddef>
#include <cstdint>

namespace pcsim {

class Machine;

// A run of polls that found no key, since the program last showed progress (key_script_feed.hpp).
struct [[gnu::packed]] PollRun {
    uint32_t polls;
    uint32_t screen;             // the text screen's hash when the run started
    uint64_t first_ns;           // when it started
    uint64_t progress;           // Machine::progress_mark when it started
    uint64_t screen_checked_ns;  // when the screen was last compared since the run counted as waiting
};
static_assert(sizeof(PollRun) == 32);

struct [[gnu::packed]] BiosState {
    // Key script release: the runs of keyboard calls (INT 16h) and of reads of the keyboard
    // controller's ports that found nothing.
    PollRun bios_run;
    // A pause item being waited out: the machine time at which it ends, 0 while none runs.
    uint64_t pause_end_ns;
    // The MCA ESDI BIOS's last command-complete status of drives 80h and 81h.
    uint8_t esdi_status[2][14];
    uint8_t reserved0[4];
    PollRun port_run;
    // The event wait on the real clock: when its first periodic interrupt came and the periods it
    // has counted.
    uint64_t wait_first_ns;
    uint32_t wait_periods;
    uint8_t reserved[132];
};
static_assert(offsetof(BiosState, pause_end_ns) == 32);
static_assert(offsetof(BiosState, esdi_status) == 40);
static_assert(offsetof(BiosState, port_run) == 72);
static_assert(offsetof(BiosState, wait_first_ns) == 104);
static_assert(offsetof(BiosState, wait_periods) == 112);
static_assert(sizeof(BiosState) == 248);

// Binds the BIOS area (once per process) and returns its record.
void bind_bios_state(Machine& m);
BiosState& bios_state(Machine& m);

}  // namespace pcsim
