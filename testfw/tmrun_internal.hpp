#pragma once
// The run driver's internal steps.

#include <cstdint>

#include "testfw/tmtypes.hpp"

void tm_read_selection(tm_subtest* subtests, int count);
// The run's parameter table: the test-cycles parameter in front of the module's; made once.
tm_param* tm_run_params(int* count);
uint32_t tm_cycle_count();
int tm_interactive_screen(tm_subtest* subtests, int count, const char* device, uint16_t unit,
                          tm_param* params, int param_count);
int tm_run_batch(tm_subtest* subtests, int count, uint32_t cycles);
// Whether a subtest's result (0 failed, 2 aborted) stops the run under OPT_ON_TEST_ERROR.
bool tm_stops_run();
// Marks the start of an interactive run for tm_first_pass.
void tm_first_pass_reset();
