// Critical errors: INT 24h raised from inside file and device operations.
//
// The handler gets AH: bit 7 clear for a disk (AL its drive) or set for a character device, bit 0
// set for a write, bits 1-2 the disk area (DOS, FAT, directory, data), bits 3-5 the answers allowed
// (fail, retry, ignore); DI the error code (00h write-protect, 02h not ready, 07h unknown media,
// 09h out of paper, 0Ah write fault, 0Bh read fault, 0Ch general failure, ...); BP:SI the device
// header (the name at offset 0Ah). It answers in AL: 0 ignore, 1 retry, 2 abort, 3 fail. An answer
// that is not allowed becomes fail (fail not allowed: abort). Abort ends the program with
// termination type 2. A critical error while one is being handled, or while a program ends,
// fails at once.
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/errors.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/regs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

enum class DiskArea : uint8_t { dos = 0, fat = 1, directory = 2, data = 3 };
enum class CritAnswer : uint8_t { ignore = 0, retry = 1, abort = 2, fail = 3 };

// The INT 24h code of a drive error (write_protect -> 00h ...).
uint8_t critical_code(DosError e);

// Raises INT 24h and returns ignore, retry or fail (abort does not return).
CritAnswer disk_critical(Machine& m, uint8_t drive, bool write, DiskArea area, DosError error);
CritAnswer device_critical(Machine& m, CharDevice device, bool write, uint8_t code);

// Runs `op` (returning DosError) and answers its critical errors: retry runs it again, ignore
// gives success, fail gives 53h. File and disk work shows that the program works.
template <class Op>
DosError with_critical(Machine& m, uint8_t drive, bool write, DiskArea area, Op op) {
    m.mark_progress();
    for (;;) {
        DosError e = op();
        if (!storage::is_critical(e)) return e;
        switch (disk_critical(m, drive, write, area, e)) {
            case CritAnswer::retry:
                continue;
            case CritAnswer::ignore:
                return DosError::none;
            default:
                return err::fail_on_int24;
        }
    }
}

// DOS's own handler: "Not ready reading drive A" and "Abort, Retry, Fail?" on the console.
void int24_default(Machine& m, Regs& r);

}  // namespace pcsim::dos
