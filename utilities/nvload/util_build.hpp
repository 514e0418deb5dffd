#pragma once
// The utilities' build (with window_util_policy): message boxes answered with F2 or Esc, the
// critical-error dialog with Retry, Fail and Abort, the CMOS writers, a wait in seconds and the
// early machine identification that the language lookup of nvsave, nvload, dupdisk and lockinst uses.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

// Boxes titled "ERROR" (error flag 1) or "WARNING" (0): the continue box answers 1 for F2 and 0
// for Esc; the quit boxes wait for Esc.
int tm_continue_box(const char* const* lines, int count, int error);
void tm_quit_box(const char* const* lines, int count, int error);
void tm_warning_quit_box(const char* const* lines, int count);
void tm_warning_quit_line(const char* text);

// The critical-error dialog: 1 retry (F2), 3 fail (F10), 2 abort (Esc, after video mode 3).
int tm_critical_window_f2(uint8_t device_code, uint8_t error_code, pcsim::FarPtr device_header);
// The INT 24h handler that asks it (one stub per program).
pcsim::FarPtr tm_critical_f2_handler();

// Standard CMOS: the register as given (bit 7 the NMI mask) to 70h, the value to 71h, then the
// register's mask with 0Dh reselected and 71h read after a short I/O delay.
void cl_cmos_write(uint8_t reg, uint8_t value);
// Extended CMOS through ports 74h-76h, the index parked at 0186h afterwards.
void cl_xcmos_write(uint16_t address, uint8_t value);
// The gated upper extended CMOS: nothing on an EISA machine or another maker's.
void cl_kxcmos_write(uint16_t address, uint8_t value);

// Below 64 seconds one BIOS wait; from 64 on by polling DOS's time of day.
void cl_wait_seconds(uint16_t seconds);

// system_ID, except that board F9FFh always has 8 slots and is type 4 for 'f', 5 for 'b'.
void system_ID_early(uint8_t* type, uint8_t* slots);
