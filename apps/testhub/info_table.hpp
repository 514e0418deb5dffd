#pragma once
// The device table in a DOS memory block of the test manager, published through vector 61h while
// the modules are asked for their devices.

#include "testfw/tminfo.hpp"

void info_block_install();
// Puts the kept vector back and frees the table; nothing when it is not installed.
void info_block_restore();
void info_block_clear();
// Copies entries while fewer than the table's count and the maximum; returns how many.
int info_block_copy(info_entry* destination, int maximum);
