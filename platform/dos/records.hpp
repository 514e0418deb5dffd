// Fixed-layout DOS records that live in simulated memory: memory control block, program segment
// prefix, device header, disk transfer area of a search, EXEC parameter block. The host is
// little-endian, as the PC is, so the records are copied to and from memory as they stand.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/storage/file_ref.hpp"

namespace pcsim::dos {

static_assert(std::endian::native == std::endian::little, "DOS records are copied in host byte order");

// A memory control block: the paragraph in front of every memory block.
struct [[gnu::packed]] Mcb {
    uint8_t type;    // 'M' for a block with another after it, 'Z' for the last
    uint16_t owner;  // PSP segment of the owner; 0 free, 8 DOS itself
    uint16_t size;   // paragraphs of the block, not counting this header
    uint8_t reserved[3];
    char name[8];  // the owner program's name, NUL-padded
};
static_assert(sizeof(Mcb) == 16);
static_assert(offsetof(Mcb, owner) == 1);
static_assert(offsetof(Mcb, size) == 3);
static_assert(offsetof(Mcb, name) == 8);

inline constexpr uint8_t kMcbMore = 'M';
inline constexpr uint8_t kMcbLast = 'Z';
inline constexpr uint16_t kOwnerFree = 0;
inline constexpr uint16_t kOwnerDos = 8;

inline constexpr int kJftSize = 20;
inline constexpr uint8_t kJftUnused = 0xFF;

// The program segment prefix: the first 256 bytes of every program's memory block.
struct [[gnu::packed]] Psp {
    uint8_t int20[2];        // 00h CD 20
    uint16_t memory_top;     // 02h first segment past the program's block
    uint8_t reserved04;      // 04h
    uint8_t call_dos[5];     // 05h far call to the DOS dispatcher (CP/M entry)
    uint32_t terminate;      // 0Ah INT 22h at the program's start (offset, segment)
    uint32_t ctrl_break;     // 0Eh INT 23h at the program's start
    uint32_t critical;       // 12h INT 24h at the program's start
    uint16_t parent;         // 16h parent's PSP segment
    uint8_t jft[kJftSize];   // 18h job file table: SFT index per handle, FFh unused
    uint16_t environment;    // 2Ch environment segment
    uint32_t stack;          // 2Eh SS:SP at the last INT 21h call
    uint16_t jft_size;       // 32h handles in the JFT
    uint32_t jft_pointer;    // 34h far pointer to the JFT
    uint32_t previous;       // 38h previous PSP (FFFFFFFFh)
    uint8_t reserved3c[4];   // 3Ch
    uint16_t dos_version;    // 40h version that 30h reports to this program
    uint8_t reserved42[14];  // 42h
    uint8_t int21_retf[3];   // 50h CD 21 CB
    uint8_t reserved53[9];   // 53h
    uint8_t fcb1[16];        // 5Ch
    uint8_t fcb2[20];        // 6Ch
    uint8_t tail_length;     // 80h command tail length, without the closing CR
    char tail[127];          // 81h command tail, ended by CR
};
static_assert(sizeof(Psp) == 256);
static_assert(offsetof(Psp, memory_top) == 0x02);
static_assert(offsetof(Psp, call_dos) == 0x05);
static_assert(offsetof(Psp, terminate) == 0x0A);
static_assert(offsetof(Psp, ctrl_break) == 0x0E);
static_assert(offsetof(Psp, critical) == 0x12);
static_assert(offsetof(Psp, parent) == 0x16);
static_assert(offsetof(Psp, jft) == 0x18);
static_assert(offsetof(Psp, environment) == 0x2C);
static_assert(offsetof(Psp, stack) == 0x2E);
static_assert(offsetof(Psp, jft_size) == 0x32);
static_assert(offsetof(Psp, jft_pointer) == 0x34);
static_assert(offsetof(Psp, previous) == 0x38);
static_assert(offsetof(Psp, dos_version) == 0x40);
static_assert(offsetof(Psp, int21_retf) == 0x50);
static_assert(offsetof(Psp, fcb1) == 0x5C);
static_assert(offsetof(Psp, fcb2) == 0x6C);
static_assert(offsetof(Psp, tail_length) == 0x80);
static_assert(offsetof(Psp, tail) == 0x81);

inline constexpr uint16_t kPspParagraphs = sizeof(Psp) / 16;
inline constexpr size_t kMaxTail = 126;  // command tail bytes before the closing CR

// A device driver header. DOS keeps the chain of them; INT 24h hands one to the handler in BP:SI.
struct [[gnu::packed]] DeviceHeader {
    uint32_t next;  // far pointer to the next header, FFFFh:FFFFh at the end
    uint16_t attributes;
    uint16_t strategy;
    uint16_t interrupt;
    char name[8];  // character device: its name, blank-padded; block device: byte 0 the unit count
};
static_assert(sizeof(DeviceHeader) == 18);
static_assert(offsetof(DeviceHeader, attributes) == 4);
static_assert(offsetof(DeviceHeader, name) == 0x0A);

namespace device_attr {
constexpr uint16_t character = 0x8000;
constexpr uint16_t ioctl = 0x4000;
constexpr uint16_t clock = 0x0008;
constexpr uint16_t nul = 0x0004;
constexpr uint16_t stdout_dev = 0x0002;
constexpr uint16_t stdin_dev = 0x0001;
constexpr uint16_t special = 0x0010;  // fast console output through INT 29h
constexpr uint16_t removable_ioctl = 0x0800;
}  // namespace device_attr

// The disk transfer area as find-first and find-next fill it.
struct [[gnu::packed]] FindData {
    storage::FindState state;  // 00h the search, DOS's own
    uint8_t attr;              // 15h
    uint16_t time;             // 16h
    uint16_t date;             // 18h
    uint32_t size;             // 1Ah
    char name[13];             // 1Eh "NAME.EXT", NUL-terminated
};
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, attr) == 0x15);
static_assert(offsetof(FindData, time) == 0x16);
static_assert(offsetof(FindData, date) == 0x18);
static_assert(offsetof(FindData, size) == 0x1A);
static_assert(offsetof(FindData, name) == 0x1E);

// The parameter block of EXEC 4B00h (ES:BX).
struct [[gnu::packed]] ExecParams {
    uint16_t environment;  // 0: a copy of the caller's environment
    uint32_t tail;         // far pointer to the command tail (length byte, text, CR)
    uint32_t fcb1;
    uint32_t fcb2;
};
static_assert(sizeof(ExecParams) == 14);
static_assert(offsetof(ExecParams, tail) == 2);
static_assert(offsetof(ExecParams, fcb1) == 6);
static_assert(offsetof(ExecParams, fcb2) == 10);

}  // namespace pcsim::dos
