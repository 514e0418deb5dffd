#pragma once
// The Weitek 4167 checks, each in protected mode with one descriptor on the coprocessor's window:
// 0 passed, 1 failed.

int wei_controller();
int wei_adder();
int wei_multiplier();
