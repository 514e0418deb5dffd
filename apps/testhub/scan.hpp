#pragma once
// Module discovery: every *_TST.EXE of the current directory asked for its devices with /M.

#include <cstddef>
#include <cstdint>

#include "apps/testhub/lists/lists.hpp"

struct cl_win;

struct exe_rec {
    char name[13];
    uint8_t attr;
    uint16_t time;
    uint16_t date;
    uint32_t size;
};

inline constexpr int kEntryModule = 13;
inline constexpr int kEntryArgument = 10;
inline constexpr int kEntryDescription = 55;

struct test_entry {
    int16_t key;  // position in the sorted list
    char module[kEntryModule];
    char argument[kEntryArgument];  // "/<unit>"
    int16_t present;
    char description[kEntryDescription];
};

// Returns only on success, with the sorted test list.
void testhub_scan_modules(list_id** out);
void exe_list_build(list_id** out);
int name_ends_with(const char* text, const char* ending);
int test_entry_compare(const void* a, const void* b);
int16_t test_entry_key_compare(const void* key, const void* record);
cl_win* testhub_loading_window(int message);
// Starts a program of the current directory and waits: -1 when it did not start, else the
// termination type in the high byte and the exit code in the low byte.
int testhub_spawn(const char* program, const char* arg1, const char* arg2 = nullptr);
