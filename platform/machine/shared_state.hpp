#pragma once
// The state file that every process of a machine maps shared. Fixed layout: a header, the core
// state (clock, processor, processes, trace), areas owned by other parts of the platform (devices,
// key script, media, BIOS, DOS, mouse), then physical memory.

#include <cstddef>
#include <cstdint>

namespace pcsim {

inline constexpr char kStateMagic[8] = {'P', 'C', 'S', 'I', 'M', 'S', 'T', 'F'};
// Bump whenever a struct of the state file changes shape.
inline constexpr uint32_t kLayoutVersion = 9;

enum class ClockMode : uint8_t { real = 0, virtual_time = 1 };

struct [[gnu::packed]] ClockState {
    uint8_t mode;  // ClockMode
    uint8_t reserved[7];
    uint64_t now_ns;          // machine time; in real mode the value at the last save
    int64_t real_offset_ns;   // real mode: machine time = host monotonic - offset
    uint32_t port_cost_ns;    // virtual mode: cost of one port access
    uint32_t call_cost_ns;    // virtual mode: cost of one BIOS or DOS call
    int64_t wall_at_save_ns;  // the host's wall-clock time when machine time was last saved
};
static_assert(sizeof(ClockState) == 40);
static_assert(offsetof(ClockState, now_ns) == 8);

// A segment register: its selector and the descriptor cache loaded with it.
struct [[gnu::packed]] SegmentCache {
    uint16_t selector;
    uint8_t access;  // the descriptor's access byte (93h data, 9Bh code); 0: unusable (null selector)
    uint8_t reserved;
    uint32_t base;
    uint32_t limit;  // in bytes, the granularity applied
};
static_assert(sizeof(SegmentCache) == 12);

// Segment registers in the processor's own order.
enum class Seg : uint8_t { es = 0, cs = 1, ss = 2, ds = 3, fs = 4, gs = 5 };
inline constexpr int kSegmentRegisters = 6;

struct [[gnu::packed]] CpuState {
    uint8_t vif;       // the virtual interrupt flag
    uint8_t a20_kbc;   // A20 through the keyboard controller's output port bit 1
    uint8_t a20_fast;  // A20 through port 92h bit 1
    uint8_t nmi_pending;
    uint32_t cr0;
    uint32_t gdtr_base;
    uint16_t gdtr_limit;
    uint16_t idtr_limit;
    uint32_t idtr_base;
    uint8_t slowed;  // the system board runs the processor slowed down (processor time x4)
    uint8_t a20_stuck;  // a planted fault: 0 none, 1 A20 always on, 2 always off
    uint8_t reserved[10];
    SegmentCache seg[kSegmentRegisters];  // indexed by Seg
    uint32_t nmi_raises;                  // counts every NMI raised, taken or not
    uint8_t nmi_blocked;  // NMI is held pending (the BIOS's block move takes a parity error itself)
    uint8_t reserved2[27];
};
static_assert(sizeof(CpuState) == 136);
static_assert(offsetof(CpuState, slowed) == 20);
static_assert(offsetof(CpuState, seg) == 32);
static_assert(offsetof(CpuState, nmi_raises) == 104);

enum class ProcState : uint8_t { free = 0, running = 1, waiting = 2, ended = 3 };

// How a program ended, as DOS reports it to its parent, plus the platform's own outcomes.
enum class TermType : uint8_t {
    normal = 0,
    ctrl_c = 1,
    critical = 2,
    resident = 3,
    abnormal = 0x80,          // crashed or killed
    script_exhausted = 0x81,  // waited for a key that the key script does not have
    reset = 0x82,             // requested a machine reset
};

inline constexpr int kMaxProcesses = 16;

struct [[gnu::packed]] ProcessEntry {
    int32_t host_pid;
    uint16_t psp;        // DOS program segment, 0 before DOS knows the program
    uint8_t state;       // ProcState
    uint8_t parent;      // slot of the parent, 0xFF for the first program
    uint8_t generation;  // distinguishes successive users of one slot
    uint8_t term_type;   // TermType, valid once ended
    uint8_t exit_code;
    uint8_t reserved;
    char name[24];  // program name for diagnostics
};
static_assert(sizeof(ProcessEntry) == 36);

struct [[gnu::packed]] ProcessTable {
    uint8_t current;  // slot of the running program, 0xFF when none
    uint8_t reserved[3];
    ProcessEntry slot[kMaxProcesses];
};

// What a program left changed when it ended; the last few are kept for tests and `pcsim`.
inline constexpr int kEndRecords = 8;
struct [[gnu::packed]] EndRecord {
    char program[24];
    uint8_t vectors_changed[32];   // bitmap of vectors that differ from the program's start
    uint8_t vectors_restored[32];  // of those, the ones the platform put back (pointing into the program)
    uint8_t pic_mask_before[2];
    uint8_t pic_mask_after[2];
    uint8_t port61_before;
    uint8_t port61_after;
    uint8_t port92_before;
    uint8_t port92_after;
    uint32_t sequence;       // increases with every record
    uint8_t left_protected;  // the program ended in protected mode; the platform put real mode back
    uint8_t reserved[3];
};
static_assert(sizeof(EndRecord) == 104);
static_assert(offsetof(EndRecord, left_protected) == 100);

struct [[gnu::packed]] EndRecordLog {
    uint32_t next_sequence;
    EndRecord rec[kEndRecords];  // ring indexed by sequence % kEndRecords
};

enum class TraceKind : uint8_t {
    port_in = 1,
    port_out = 2,
    interrupt = 3,    // port = vector, value = AX
    irq = 4,          // port = IRQ line
    tone = 5,         // port = 0, value = frequency in Hz (0 = off)
    media = 6,        // port = drive, value = event
    note = 7,         // value = platform-defined code
    bios_status = 8,  // a status report accepted by the status-display service
    // Events with a text in the ring's text area (value = the text's place, see Trace):
    program_start = 9,  // text: the program's path, NUL, its command tail
    program_end = 10,   // port = exit code, width = TermType; text: the name, NUL, what it left changed
    file = 11,          // port = DOS error (0: done), width = TraceFileOp; text: the name (NUL, the new name)
};

enum class TraceFileOp : uint8_t { open = 1, create = 2, create_new = 3, remove = 4, rename = 5 };

struct [[gnu::packed]] TraceEntry {
    uint64_t time_ns;
    uint8_t kind;
    uint8_t width;  // bytes of a port access
    uint16_t port;
    uint32_t value;
};
static_assert(sizeof(TraceEntry) == 16);
// In a port access's width: the byte was a secret (what the user types, a password) and is not kept.
inline constexpr uint8_t kTraceRedacted = 0x80;

inline constexpr uint32_t kTraceCapacity = 256 * 1024;
inline constexpr uint32_t kTraceTextCapacity = 1024 * 1024;
struct [[gnu::packed]] TraceRing {
    uint64_t total;  // entries ever written; the ring holds the last kTraceCapacity
    uint8_t enabled;
    uint8_t redact_keys;  // while set, keyboard data is not recorded in the clear
    uint8_t reserved[6];
    uint64_t text_total;  // text bytes ever written; the text area holds the last kTraceTextCapacity
    TraceEntry entry[kTraceCapacity];
    uint8_t text[kTraceTextCapacity];  // records of a 16-bit length and the bytes, end to end
};
static_assert(offsetof(TraceRing, text_total) == 16);
static_assert(offsetof(TraceRing, entry) == 24);

// Program stubs live in simulated memory at the top of conventional memory; their owners are here.
inline constexpr int kStubSlots = 256;
inline constexpr uint32_t kStubSize = 16;

struct [[gnu::packed]] StubTable {
    uint16_t owner[kStubSlots];  // 0 free, else process slot + 1 | generation << 8
};

// Sizes of the areas that other parts of the platform own.
inline constexpr size_t kDeviceAreaSize = 256 * 1024;
inline constexpr size_t kInputAreaSize = 128 * 1024;
inline constexpr size_t kMediaAreaSize = 16 * 1024;
inline constexpr size_t kBiosAreaSize = 64 * 1024;
inline constexpr size_t kDosAreaSize = 512 * 1024;
inline constexpr size_t kMouseAreaSize = 4 * 1024;
// The display adapter's planes (512 KB) and the video board's frame buffer (1 MB).
inline constexpr size_t kVideoAreaSize = 1536 * 1024;

struct [[gnu::packed]] StateHeader {
    char magic[8];
    uint32_t layout_version;
    uint32_t header_size;
    uint64_t file_size;
    uint64_t core_offset;
    uint64_t core_size;
    uint64_t memory_offset;
    uint64_t memory_size;
    uint32_t area_struct_size[8];  // sizeof the struct placed in each area, checked on open
    uint8_t initialised;           // power-on done
    uint8_t reserved0[7];
    // The machine directory the state was last used in (its real path; the text cut to fit, the
    // hash of the whole). Zero in a state made before it was kept.
    uint64_t bound_dir_hash;
    char bound_dir[1024];
    uint8_t reserved[4096 - 1128];
};
static_assert(sizeof(StateHeader) == 4096);
static_assert(offsetof(StateHeader, bound_dir_hash) == 96);
static_assert(offsetof(StateHeader, bound_dir) == 104);

struct [[gnu::packed]] CoreState {
    ClockState clock;
    CpuState cpu;
    ProcessTable procs;
    StubTable stubs;
    EndRecordLog ends;
    uint32_t run_flags;  // RunFlag bits
    uint32_t boot_count;
    uint64_t progress;  // Machine::mark_progress
    uint8_t reserved[4096 - 16];
    TraceRing trace;
    uint8_t device_area[kDeviceAreaSize];
    uint8_t input_area[kInputAreaSize];
    uint8_t media_area[kMediaAreaSize];
    uint8_t bios_area[kBiosAreaSize];
    uint8_t dos_area[kDosAreaSize];
    uint8_t mouse_area[kMouseAreaSize];
    uint8_t video_area[kVideoAreaSize];
};

enum RunFlag : uint32_t {
    kRunHeadless = 1u << 0,  // no terminal: keys come from the key script
    kRunResetRequested = 1u << 1,
    kRunEchoStdout = 1u << 2,  // what programs write to standard output on the console goes to the host's too
    // The profile's power cut ended the run; the machine stays off (memory lost) until it powers on.
    kRunPowerCut = 1u << 3,
};

enum class Area : int { devices = 0, input = 1, media = 2, bios = 3, dos = 4, mouse = 5, video = 6 };

}  // namespace pcsim
