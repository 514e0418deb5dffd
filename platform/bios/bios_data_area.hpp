#pragma once
// The BIOS data area at 0040:0000 as the BIOS keeps it, and the BIOS's view of it in simulated memory.

#include <cstddef>
#include <cstdint>

namespace pcsim {

class Machine;

inline constexpr uint32_t kBdaBase = 0x400;
inline constexpr uint16_t kBdaSeg = 0x40;

struct [[gnu::packed]] BiosDataArea {
    uint16_t com_base[4];         // 00h
    uint16_t lpt_base[3];         // 08h
    uint16_t ebda_seg;            // 0Eh  segment of the extended BIOS data area
    uint16_t equipment;           // 10h
    uint8_t mfg_test;             // 12h
    uint16_t memory_kb;           // 13h
    uint16_t io_ram_size;         // 15h
    uint8_t kb_flag;              // 17h
    uint8_t kb_flag1;             // 18h
    uint8_t alt_input;            // 19h
    uint16_t kb_head;             // 1Ah  offsets from 0040:0000
    uint16_t kb_tail;             // 1Ch
    uint16_t kb_ring[16];         // 1Eh
    uint8_t seek_status;          // 3Eh
    uint8_t motor_status;         // 3Fh
    uint8_t motor_count;          // 40h
    uint8_t diskette_status;      // 41h
    uint8_t nec_status[7];        // 42h
    uint8_t video_mode;           // 49h
    uint16_t video_cols;          // 4Ah
    uint16_t video_page_size;     // 4Ch
    uint16_t video_page_start;    // 4Eh
    uint16_t cursor_pos[8];       // 50h  row << 8 | column, per page
    uint16_t cursor_type;         // 60h  start line << 8 | end line, as set by INT 10h AH=01h
    uint8_t active_page;          // 62h
    uint16_t crtc_port;           // 63h
    uint8_t crt_mode_set;         // 65h
    uint8_t crt_palette;          // 66h
    uint8_t reset_vector[4];      // 67h
    uint8_t last_interrupt;       // 6Bh
    uint32_t ticks;               // 6Ch
    uint8_t midnight;             // 70h
    uint8_t ctrl_break;           // 71h  bit 7: Ctrl+Break was pressed
    uint16_t reset_flag;          // 72h
    uint8_t disk_status;          // 74h
    uint8_t disk_count;           // 75h
    uint8_t disk_control;         // 76h
    uint8_t disk_port_offset;     // 77h
    uint8_t lpt_timeout[4];       // 78h
    uint8_t com_timeout[4];       // 7Ch
    uint16_t kb_start;            // 80h
    uint16_t kb_end;              // 82h
    uint8_t rows_minus_one;       // 84h
    uint16_t char_height;         // 85h
    uint8_t video_options;        // 87h
    uint8_t video_switches;       // 88h
    uint8_t video_flags;          // 89h  bit 2: monochrome monitor
    uint8_t display_combination;  // 8Ah  index into the display combination table
    uint8_t diskette_rate;        // 8Bh
    uint8_t disk_status2[2];      // 8Ch
    uint8_t disk_interrupt;       // 8Eh
    uint8_t diskette_info;        // 8Fh
    uint8_t media_state[4];       // 90h
    uint8_t track[2];             // 94h
    uint8_t kb_status;            // 96h  keyboard mode and type
    uint8_t kb_leds;              // 97h
    uint16_t wait_flag_off;       // 98h  the INT 15h event wait's flag byte, far pointer
    uint16_t wait_flag_seg;       // 9Ah
    uint32_t wait_count_us;       // 9Ch  microseconds left of the event wait
    uint8_t wait_active;          // A0h  bit 0 a wait is running, bit 7 it has ended (AH=86h's own flag)
    uint8_t reserved_a1[7];       // A1h
    uint32_t video_save_ptr;      // A8h
    uint8_t reserved_ac[84];      // ACh
};
static_assert(sizeof(BiosDataArea) == 256);
static_assert(offsetof(BiosDataArea, equipment) == 0x10);
static_assert(offsetof(BiosDataArea, memory_kb) == 0x13);
static_assert(offsetof(BiosDataArea, kb_flag) == 0x17);
static_assert(offsetof(BiosDataArea, kb_head) == 0x1A);
static_assert(offsetof(BiosDataArea, kb_ring) == 0x1E);
static_assert(offsetof(BiosDataArea, seek_status) == 0x3E);
static_assert(offsetof(BiosDataArea, video_mode) == 0x49);
static_assert(offsetof(BiosDataArea, cursor_pos) == 0x50);
static_assert(offsetof(BiosDataArea, cursor_type) == 0x60);
static_assert(offsetof(BiosDataArea, crtc_port) == 0x63);
static_assert(offsetof(BiosDataArea, ticks) == 0x6C);
static_assert(offsetof(BiosDataArea, midnight) == 0x70);
static_assert(offsetof(BiosDataArea, lpt_timeout) == 0x78);
static_assert(offsetof(BiosDataArea, kb_start) == 0x80);
static_assert(offsetof(BiosDataArea, rows_minus_one) == 0x84);
static_assert(offsetof(BiosDataArea, video_flags) == 0x89);
static_assert(offsetof(BiosDataArea, kb_status) == 0x96);
static_assert(offsetof(BiosDataArea, wait_flag_off) == 0x98);
static_assert(offsetof(BiosDataArea, wait_active) == 0xA0);
static_assert(offsetof(BiosDataArea, video_save_ptr) == 0xA8);

// The record in the machine's physical memory (the host is little-endian, as the PC is).
BiosDataArea& bda(Machine& m);

// Offsets of the keyboard ring's first word and of the word past it, as 0040:0080/0082 hold them.
inline constexpr uint16_t kKbRingStart = offsetof(BiosDataArea, kb_ring);
inline constexpr uint16_t kKbRingEnd = kKbRingStart + sizeof(BiosDataArea::kb_ring);

// Ticks in a day: the count at 0040:006C goes back to 0 when it reaches this.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pcsim
