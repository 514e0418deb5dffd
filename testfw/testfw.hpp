#pragma once
// The test-module framework: what a test module's main routine calls.
//
//   1. choose its message array (tm_msg_get) and register its cleanup routine
//      (tm_cleanup_hook_set(xxx_cleanup));
//   2. tm_init with its name, program number, device name, highest unit, banner and tables;
//   3. by the mode: 2 print its configuration line, 3 tm_register_device per device, each then
//      tm_exit(0); 0 or 1 fill the subtests' display names, clear the available flag of the
//      subtests whose hardware is missing, then tm_exit(tm_run()).

#include <cstdint>

#include "testfw/tmbox.hpp"
#include "testfw/tminfo.hpp"
#include "testfw/tmlog.hpp"
#include "testfw/tmopts.hpp"
#include "testfw/tmparam.hpp"
#include "testfw/tmstatus.hpp"
#include "testfw/tmtypes.hpp"
#include "window/clfatal.hpp"

// Parses the command line, acts at once on /h, /v and /e, prepares the screen, installs the
// Ctrl-Break and critical-error handlers and fills the module record. Returns only when the
// program is to go on.
void tm_init(int argc, char** argv, const char* name, int16_t prog_num, const char* device, uint16_t max_unit,
             const char* banner, tm_subtest* subtests, int16_t subtest_count, tm_param* params,
             int16_t param_count, int16_t* mode, uint16_t* unit);
// Restores the screen by the mode, runs the cleanup hook, exits with the low 8 bits of the code.
[[noreturn]] void tm_exit(int code);

void tm_usage(const char* name, const char* device, uint16_t max_unit);
// Usage, the "Command line error." log record, exit code 1; the screen and cleanup untouched.
[[noreturn]] void tm_cmdline_error(const char* name, int16_t prog_num, const char* device, uint16_t max_unit);
void tm_log_cmdline_error(const char* name, int16_t prog_num);
void tm_print_subtest_env(const tm_subtest* subtests, int count);
void tm_print_param_env(const char* name, const tm_param* params, int count);

// Runs the selected subtests, interactively or not; returns 0 passed, 1 failed, 2 nothing run.
int tm_run();
// Called by a subtest on an error: logs it and applies OPT_ON_TEST_ERROR. 1 when the subtest is to
// go on, 0 when it is to stop.
int tm_report_error(const char* text, uint16_t msg_num, int may_continue);
// 1 on the first call during cycle 1 of an interactive run, else 0.
int tm_first_pass();

// The framework's record of the running module.
const tm_module& tm_module_record();
