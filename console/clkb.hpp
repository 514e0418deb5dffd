#pragma once
// Keys through DOS console input: an extended key reads as 0, and the next read gives its scan code.

#include <cstdint>

// Drops every waiting key (a held scan code included).
void cl_kb_flush();
// Flushes, then waits for one key and returns its character (0 for an extended key).
int cl_kb_wait();
// Reads the next byte of console input without flushing first (the scan code after a 0).
int cl_kb_read();
