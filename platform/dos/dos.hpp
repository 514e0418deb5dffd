// DOS for the simulated PC: installation into a process and the machine's power-on, and the
// typed calls that are not file services (file_services.hpp), EXEC (exec.hpp), the environment
// (environment.hpp), the console (console.hpp), Ctrl-Break (breaks.hpp), the clock (datetime.hpp)
// or the drives and media (platform/storage/drive_media.hpp).
//
// Programs reach DOS through INT 21h (and 20h, 23h, 24h, 29h) as on the real machine, or through
// these typed calls, which give the same services without going through the vector table.
#pragma once

#include <cstdint>

#include "platform/dos/errors.hpp"
#include "platform/dos/memory_blocks.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// Registers DOS's built-in handlers and its terminate path in this process.
void install_dos(Machine& m);
// Power-on (a fresh machine or a reset): DOS's records in low memory, its vectors, the drives
// from the profile; then a new run.
void dos_power_on(Machine& m);
// The start of a run on a machine: no program of an earlier run is left, so DOS's process state
// (memory chain, file table, programs' records) starts afresh. Media stay as they are.
void dos_begin_run(Machine& m);

// Memory for the running program (48h, 49h, 4Ah). An allocation counts against the profile's
// fault `[faults] dos_alloc_fail_after = N`: after N allocations of a run, every one fails with
// error 8.
MemResult allocate_memory(Machine& m, uint16_t paragraphs);
MemError free_memory(Machine& m, uint16_t segment);
MemResult resize_memory(Machine& m, uint16_t segment, uint16_t paragraphs);

}  // namespace pcsim::dos
