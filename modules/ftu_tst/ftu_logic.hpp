#pragma once
// The floppy-tape module's rules as tables: tape profiles by configuration code, servo-write times,
// what header byte 56 lets the write subtests do, the driver's result decode, the step command's
// cylinder and countdown, the DMA boundary, the rate codes and the delay calibration.

#include <cstdint>

struct FtuProfile {
    uint16_t tracks;
    uint16_t segments;
    uint16_t sectors;
    uint16_t rate;
    uint16_t factor;
};

// The profile of a configuration code (codes above 11 as 11), doubled (rate and factor × 2) for
// codes 1, 2, 6, 7 and 10 when `doubled`.
FtuProfile ftu_profile(int code, bool doubled = false);
// The segment time: (1024 × sectors / rate) × 10.
uint16_t ftu_segment_time(const FtuProfile& p);

// The servo-write time in seconds of a model code with report 13's bit 7; `current` for a model the
// table leaves unchanged.
uint16_t ftu_servo_time(int model_code, bool bit7, uint16_t current);

// What header byte 56 lets subtests 11 to 13 do.
enum class FtuHeaderUse { free_tape, backup_program, foreign };
FtuHeaderUse ftu_header_use(uint8_t byte56);

// The driver code of a transfer's or READ ID's ST0, ST1 and ST2.
uint16_t ftu_decode(uint8_t st0, uint8_t st1, uint8_t st2);

// A step command of n pulses from present cylinder pcn: the new cylinder and the tick countdown.
struct FtuStep {
    uint8_t cylinder;
    uint16_t ticks;
};
FtuStep ftu_step(uint8_t pcn, int n);

// 11 when `bytes` from physical address `phys` cross a 64 KB boundary, else 0.
uint16_t ftu_boundary(uint32_t phys, uint32_t bytes);

// The controller's rate code of a rate in kbps (-1: none), and the SPECIFY byte for a rate code.
int ftu_rate_code(int kbps);
uint8_t ftu_specify_byte(int rate_code, bool enhanced);

// The delay loop's iterations per millisecond from a calibration: full passes of 65536 and the
// iterations of the last; and per controller byte.
uint32_t ftu_per_ms(uint32_t full_passes, uint32_t last);
uint32_t ftu_per_byte(uint32_t per_ms);

// The model number of a model code (0 for a code no model has).
int ftu_model_number(int model_code);
