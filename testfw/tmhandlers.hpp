#pragma once
// The framework's Ctrl-Break (INT 23h) and critical-error (INT 24h) handlers, and direct access to
// the interrupt vector table.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

// Read and write the vector table at 0000:(n * 4) with interrupts disabled; the caller's interrupt
// flag is restored afterwards.
void tm_vector_put(uint8_t vector, pcsim::FarPtr address);
pcsim::FarPtr tm_vector_get(uint8_t vector);

// Handler addresses (stubs of this program, made on first use).
pcsim::FarPtr tm_break_handler_address();
pcsim::FarPtr tm_break_ignore_address();
pcsim::FarPtr tm_critical_handler_address();

// INT 23h: INT 23h to tm_break_ignore, interrupts on, the cleanup hook, text mode 3, exit code 3.
// While the cleanup hook already runs, the break returns to it, and text mode 3 and exit code 3
// follow when the hook has finished.
void tm_break_handler();

// The Retry/Fail window of a critical error: device code bit 7 set for a character device (the
// drive number in bits 0-6 otherwise), the DOS error code and the device header. Returns the DOS
// action: 1 retry (Enter), 3 fail (Esc).
int tm_critical_window(uint8_t device_code, uint8_t error_code, pcsim::FarPtr device_header);
