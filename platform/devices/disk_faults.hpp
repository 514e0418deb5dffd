#pragma once
// Faults of the hard disks and their adapters, from the profile's [[faults.disk]] tables:
//
//   [[faults.disk]]
//   disk = "hd0"                       # or slot = 1: the SCSI adapter in that slot (its own
//                                      # places: mbox XX, adapter, and cdb XX: a command block
//                                      # of that opcode; its scsi WWWW is the block's status word)
//   fault = "lba 1234 read unc times 3"
//
// fault = "<where> <ops> <effect> [times N]":
//   where   lba L | chs C H S | slot C H I | track C H | tf XX | cdb XX | mbox XX | drive | adapter
//           | bios AH[.AL]
// or, on the ESDI board's vendor commands, "e0 REG VAL" (the configuration register reads VAL, both
// hexadecimal) and "a0 head H busy|nodrq|err" (the defect list of head H); on an MCA ESDI disk
// "cmdstatus CS cmderr CE deverr DE" (decimal: its next format unit fails with that command-complete
// status).
//   ops     read write verify seek any
//   effect  media: amnf idnf unc corr bbk tk0nf abrt; status SS error EE; busy; noirq [sector N];
//           nodrq; dwf; notready; seekfail; diag NN; nolatch; scsi WWWW; sense K ASC;
//           sense_format NN; sem_busy; no_complete; reply_stuck; tag_wrong; mbox_status NN;
//           corrupt OFF XOR; lostwrite; misdirect C H; cf AH
// `times N`: the first N matching operations fail, then the fault heals (counted in the machine
// state from power-on). Without it the fault stays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/fault_words.hpp"

namespace pcsim {

class Profile;
class ProfileTable;

enum class FaultWhere : uint8_t { lba, chs, slot, track, tf, cdb, mbox, drive, adapter, bios, e0, a0 };

enum class FaultEffect : uint8_t {
    amnf,
    idnf,
    unc,
    corr,
    bbk,
    tk0nf,
    abrt,
    status,  // arg0 status, arg1 error
    busy,
    noirq,  // arg0 sector from which on no IRQ comes (1: every sector)
    nodrq,
    dwf,
    notready,
    seekfail,
    diag,  // arg0 code
    nolatch,
    scsi,          // arg0 status word
    sense,         // arg0 key, arg1 ASC
    sense_format,  // arg0 response code
    sem_busy,
    no_complete,
    reply_stuck,
    tag_wrong,
    mbox_status,  // arg0 status
    corrupt,      // arg0 offset, arg1 XOR
    lostwrite,
    misdirect,  // arg0 cylinder, arg1 head
    cf,         // arg0 AH
    value,      // e0: arg0 the register's value
    err,        // a0: the error bit with ABRT
    cmdstatus,  // MCA ESDI: arg0 command status, arg1 command error, place[0] device error
};

struct DiskFault {
    std::string disk;  // empty for an adapter's fault
    int slot = -1;     // the adapter's slot for `slot = N`
    FaultWhere where = FaultWhere::drive;
    uint32_t place[3] = {0, 0, 0};  // L; C H S; C H I; C H; XX; AH, AL (place[2] = 1 when AL given); REG; H
    uint8_t ops = kFaultAny;
    FaultEffect effect = FaultEffect::unc;
    uint32_t arg[2] = {0, 0};
    uint32_t times = 0;  // 0: the fault stays
    int index = 0;       // its counter in the shared state
    bool media_effect() const { return effect <= FaultEffect::abrt; }
};

inline constexpr int kMaxDiskFaults = 64;

// Every [[faults.disk]] of the profile, checked for grammar (names and places are checked by the
// disk models, which know the disks). Throws MachineError with the file, line and key.
std::vector<DiskFault> parse_disk_faults(const Profile& profile);
// One fault text; nullopt with the reason in `error`.
std::optional<DiskFault> parse_disk_fault_text(const std::string& text, std::string* error);

// The counters of `times N`, in the shared state.
struct [[gnu::packed]] DiskFaultCounters {
    uint32_t hits[kMaxDiskFaults];
};

// True when the fault acts on this operation (and counts it).
bool disk_fault_fires(const DiskFault& f, DiskFaultCounters& counters);

// The task-file pair of a media effect: status and error register.
struct TaskFileError {
    uint8_t status;
    uint8_t error;
};
TaskFileError task_file_error_of(const DiskFault& f);
// The sense of a media or sense effect on a SCSI disk: key and ASC; nullopt when the effect has none.
struct SenseCode {
    uint8_t key;
    uint8_t asc;
};
std::optional<SenseCode> sense_of(const DiskFault& f);

}  // namespace pcsim
