#pragma once
// Faults of the tape drives, from the profile's [[faults.tape]] tables:
//
//   [[faults.tape]]
//   tape = "st0"                  # a [[scsi_tape]]'s name, or "floppy" for the floppy tape
//   fault = "cdb 1B any scsi 0008 times 3"
//
// fault = "<where> <ops> <effect> [times N]":
//   where   cdb XX (a SCSI tape's command, by opcode) | drive (every command but REQUEST SENSE)
//   ops     read write verify seek any (READ; WRITE, WRITE FILEMARKS, ERASE; VERIFY; SPACE, REWIND,
//           LOAD/UNLOAD; `any` takes every command)
//   effect  scsi WWWW        the status word: high byte the adapter's status, low byte the target's
//           sense K [ASC]    CHECK CONDITION with sense key K (this drive's sense has no ASC byte)
//           bits B2 B8 B9 [counts E U]
//                            CHECK CONDITION with key 0: byte 2's flags B2, the live bytes 8 and 9
//                            OR B8 and B9, the counters of bytes 10-11 and 12-13 E and U
//           busy N           BUSY (decimal seconds) for N s after power-on or a cartridge change;
//                            REQUEST SENSE and INQUIRY still answer
//           vendor NAME      INQUIRY names vendor NAME (bytes 8-15, at most 8 characters)
//   The floppy tape's (place `drive`): busy N as above, after power-on or an insertion; mute (TRACK 0
//   never answers); eot_dead, bot_dead (commands 9, 10 never acknowledged); refuse 7|12|31 (that
//   command never acknowledged); servo N (a servo write lasts N s); profile31 (report 12 gives
//   profile code 31 until command 4 re-identifies the cartridge).
//   Numbers are hexadecimal but N. `times N`: the first N matching operations fail, then the fault
//   heals (counted in the machine state from power-on). Without it the fault stays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

class Profile;

inline constexpr const char* kFloppyTapeName = "floppy";

enum class TapeFaultWhere : uint8_t { cdb, drive };

enum class TapeFaultEffect : uint8_t {
    scsi,    // arg0 the status word
    sense,   // arg0 key, arg1 ASC
    bits,    // arg0 byte 2 flags, arg1 byte 8, arg2 byte 9, arg3 bytes 10-11, arg4 bytes 12-13
    busy,    // arg0 seconds
    vendor,  // text
    mute,
    eot_dead,
    bot_dead,
    refuse,  // arg0 the command
    servo,   // arg0 seconds
    profile31,
};

struct TapeFault {
    std::string tape;
    TapeFaultWhere where = TapeFaultWhere::drive;
    uint32_t place = 0;  // cdb: the opcode
    uint8_t ops = 15;    // FaultOp bits (fault_words.hpp)
    TapeFaultEffect effect = TapeFaultEffect::scsi;
    uint32_t arg[5] = {0, 0, 0, 0, 0};
    std::string text;
    uint32_t times = 0;  // 0: the fault stays
    int index = 0;       // its counter in the shared state
    bool scsi_only() const;
    bool floppy_only() const;
};

inline constexpr int kMaxTapeFaults = 32;

// Every [[faults.tape]] of the profile, checked for grammar and for the kind of drive each effect
// needs (the drives check their names). Throws MachineError with the file, line and key.
std::vector<TapeFault> parse_tape_faults(const Profile& profile);
// One fault text; nullopt with the reason in `error`.
std::optional<TapeFault> parse_tape_fault_text(const std::string& text, std::string* error);
// The faults of one drive, by name.
std::vector<TapeFault> tape_faults_of(const std::vector<TapeFault>& all, const std::string& tape);

// The counters of `times N`, in the shared state, by the fault's index.
struct [[gnu::packed]] TapeFaultCounters {
    uint32_t hits[kMaxTapeFaults];
};
static_assert(sizeof(TapeFaultCounters) == 128);

// True when the fault acts on this operation (and counts it).
bool tape_fault_fires(const TapeFault& f, TapeFaultCounters& counters);

}  // namespace pcsim
