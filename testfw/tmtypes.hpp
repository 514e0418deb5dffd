#pragma once
// The records a test module hands to the framework: its subtest and parameter tables, the
// parameter types, and the framework's record of the running module.

#include <cstdint>

#include "console/clmsg.hpp"

struct cl_menu;

// What tm_init hands back to the module's main routine.
enum tm_mode : int16_t {
    kTmNonInteractive = 0,
    kTmInteractive = 1,
    kTmConfigLine = 2,
    kTmRegistration = 3,
};

// A subtest's run routine returns 1 passed, 0 failed, 2 aborted; a run returns 0 passed, 1 failed,
// 2 nothing run.
enum tm_result : int16_t {
    kTmSubtestFailed = 0,
    kTmSubtestPassed = 1,
    kTmSubtestAborted = 2,
    kTmRunPassed = 0,
    kTmRunFailed = 1,
    kTmRunNothing = 2,
};

// Exit codes of a test module.
enum tm_exit_code : int {
    kTmExitPassed = 0,
    kTmExitFailed = 1,
    kTmExitNothingRun = 2,
    kTmExitBreak = 3,
};

// One entry of a module's subtest table.
struct tm_subtest {
    const char* name;    // display name, filled from the module's messages before tm_run
    uint16_t msg;        // index of the display name in the module's message array
    const char* env;     // "HDU_SUBTEST_MEMORY"
    uint16_t number;     // carried in the manu form of the error log
    int (*run)();        // returns a tm_result of a subtest
    uint16_t available;  // cleared by the module when the hardware is missing
    uint16_t selected;   // the module's default; the environment variable replaces it
};

struct tm_param;

// A kind of parameter: five operations in this order.
struct tm_param_type {
    void (*read)(tm_param* param);                            // from the environment
    void (*write)(tm_param* param);                           // into the environment
    void (*edit)(tm_param* param, cl_menu** dialog_cache);    // a dialog, built once and kept
    void (*show)(tm_param* param, cl_menu* menu, int field);  // the value in a menu field
    void (*print)(tm_param* param);                           // the "rem set" line of /e
};

// One entry of a module's parameter table.
struct tm_param {
    const char* name;  // display name
    uint16_t msg;      // index of the display name in the module's message array
    const char* env;   // "HDU_PARAM_READ_RETRIES"
    uint16_t active;   // 0 hides it from the editor and from reading
    const tm_param_type* type;
    void* value;  // the type's value record
};

// Value records of the parameter kinds. A yes/no parameter's value is an int16_t flag.
struct tm_number_value {
    uint32_t minimum;
    uint32_t maximum;
    uint32_t value;
};

struct tm_choice_item {
    const char* text;  // display text
    int16_t value;     // for the module's code
    const char* env;   // environment text
};

struct tm_choice_value {
    tm_choice_item* items;
    int16_t count;
    int16_t selected;  // index of the selected item
};

struct tm_multi_item {
    const char* text;
    int16_t value;
    int16_t selected;
    int16_t enabled;  // a disabled item is neither offered nor read from the environment
    const char* env;
};

struct tm_multi_value {
    tm_multi_item* items;
    int16_t count;
};

// The framework's record of the running module, filled by tm_init.
struct tm_module {
    const char* name = "";    // lower-case file name, "hdu_tst"
    int16_t prog_num = 0;     // number in the program-number table
    const char* device = "";  // what is tested, in the current language
    uint16_t max_unit = 0;    // largest accepted unit; 0 = no limit
    tm_subtest* subtests = nullptr;
    int16_t subtest_count = 0;
    tm_param* params = nullptr;  // the module's own parameters
    int16_t param_count = 0;
    int16_t mode = kTmInteractive;
    uint16_t unit = 1;
    int16_t interactive = 1;
    int16_t current = -1;  // subtest being run; -1 before the first
    uint32_t cycle = 0;    // test cycle being run, from 1
};

// A framework text in five languages, indexed by the language number.
struct lang_text {
    const char* text[kLanguages];
};
