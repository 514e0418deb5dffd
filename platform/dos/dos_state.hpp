// DOS's state shared by every process of a machine, in the state file's DOS area: the current
// program, the DTA, Ctrl-Break, the system file table, the current drive and directories of each
// program, console input state and the faults the profile planted. One program runs at a time, so
// whichever process runs owns the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/shared_state.hpp"
#include "platform/storage/file_ref.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

inline constexpr uint32_t kDosStateMagic = 0x31534F44;  // "DOS1"
inline constexpr int kSftEntries = 40;                  // FILES=40
inline constexpr int kDrives = 26;
inline constexpr int kCurDirSize = 64;  // "DIR\SUB" below the root, NUL-terminated
inline constexpr int kProcRecords = kMaxProcesses + 1;

// The character devices DOS knows by name.
enum class CharDevice : uint8_t {
    none = 0,  // an open file
    con = 1,
    nul = 2,
    aux = 3,
    prn = 4,
    clock = 5,
    com1 = 6,
    com2 = 7,
    com3 = 8,
    com4 = 9,
    lpt1 = 10,
    lpt2 = 11,
    lpt3 = 12,
};
inline constexpr int kCharDevices = 13;

namespace sft_flag {
constexpr uint8_t written = 0x01;  // a file written since it was opened
}

// One open file or device: the system file table entry that handles refer to.
struct [[gnu::packed]] SftEntry {
    uint16_t refs;      // handles that refer to it; 0 free
    uint8_t mode;       // the open mode (3Dh AL): access in bits 0-2, no-inherit in bit 7
    uint8_t device;     // CharDevice; none for a file
    uint16_t info;      // the IOCTL device information word (4400h)
    uint8_t drive;      // a file's drive, 0 = A
    uint8_t flags;      // sft_flag bits
    uint32_t position;  // a file's position
    uint16_t owner;     // PSP of the program that opened it
    uint16_t time;      // a device's stamps (a file's are in ref)
    uint16_t date;
    char name[13];  // the name it was opened by, for the planted file faults
    uint8_t reserved[1];
    storage::FileRef ref;  // a file's record for its drive
};
static_assert(sizeof(SftEntry) == 32 + sizeof(storage::FileRef));
static_assert(offsetof(SftEntry, position) == 8);
static_assert(offsetof(SftEntry, owner) == 12);
static_assert(offsetof(SftEntry, ref) == 32);

// What DOS keeps per program: its current drive and the current directory of every drive. A
// child starts with a copy of its parent's.
struct [[gnu::packed]] ProcRecord {
    uint16_t psp;  // 0 free
    uint8_t drive;
    uint8_t reserved;
    char cwd[kDrives][kCurDirSize];
};
static_assert(sizeof(ProcRecord) == 4 + kDrives * kCurDirSize);

// Console input between calls: the scan byte of an extended key still to hand out, the output
// column for tab stops, and the rest of a cooked line that a handle read has not taken yet.
struct [[gnu::packed]] ConsoleState {
    uint8_t held;  // 1 while held_scan waits
    uint8_t held_scan;
    uint8_t column;
    uint8_t line_length;
    uint8_t line_position;
    uint8_t reserved[3];
    char line[136];
};
static_assert(sizeof(ConsoleState) == 144);

// Printer faults (INT 17h stand-in) and serial faults (INT 14h stand-in).

// One planted fault of a file (file_faults.hpp).
struct [[gnu::packed]] FileFault {
    char name[13];
    uint8_t call;  // FileCall
    uint8_t error;
    uint8_t reserved;
    uint32_t nth;
    uint32_t seen;  // calls counted since the run began
};
static_assert(sizeof(FileFault) == 24);
inline constexpr int kFileFaults = 16;

// The power cut the profile plants (power_cut.hpp).
struct [[gnu::packed]] PowerCut {
    char name[13];
    uint8_t armed;
    uint8_t reserved[2];
    uint32_t after_writes;
    uint32_t writes;  // writes to the file since the run began
};
static_assert(sizeof(PowerCut) == 24);

struct [[gnu::packed]] DosState {
    uint32_t magic;
    uint16_t current_psp;
    uint8_t break_on;       // BREAK: check for Ctrl-C at every call, not only at character I/O
    uint8_t break_pending;  // Ctrl-Break seen (INT 1Bh) and not yet acted on
    uint32_t dta;           // far pointer, segment in the high word
    uint16_t last_return;   // AH termination type, AL exit code, as 4Dh reports them
    uint8_t last_return_valid;
    uint8_t verify;
    uint8_t in_critical;        // INT 24h is running: a further critical error fails at once
    uint8_t shared_ab_letter;   // 0 or 1: the letter a shared A:/B: drive answers to now
    uint8_t alloc_fault_armed;  // the profile's allocation fault applies
    uint8_t reserved0;
    uint32_t alloc_requests;    // 48h requests since the run started
    uint32_t alloc_fail_after;  // requests that succeed before every later one fails
    uint8_t reserved_printer[3];
    uint8_t reserved_serial[4];
    // INT 2Fh AH=13h: the disk handler DOS calls, and the one it puts on INT 13h at halt; both the
    // ROM's entry at boot (DOS reaches its disks through the storage layer, never through them).
    uint32_t disk_handler;  // far pointers, segment in the high word
    uint32_t disk_halt_handler;
    uint8_t reserved1[5];
    ConsoleState con;
    SftEntry sft[kSftEntries];
    ProcRecord proc[kProcRecords];
    uint8_t file_fault_count;
    uint8_t reserved2[7];
    FileFault file_fault[kFileFaults];
    PowerCut power_cut;
};
static_assert(sizeof(DosState) <= kDosAreaSize);
static_assert(offsetof(DosState, dta) == 8);
static_assert(offsetof(DosState, con) == 48);

DosState& dos_state(Machine& m);

}  // namespace pcsim::dos
