#pragma once
// The test family's fatal exit, its cleanup hook, its key reader and its bounded copy.

#include <cstddef>

// Text mode 3, the text on standard output, the program's cleanup hook, exit code 1.
[[noreturn]] void cl_fatal(const char* text);

// The program's cleanup routine, registered once at start; cl_fatal runs it.
using tm_cleanup_fn = void (*)();
void tm_cleanup_hook_set(tm_cleanup_fn hook);
// Runs the registered cleanup routine unless it is already running.
void tm_cleanup_hook_run();
// True while the cleanup routine runs.
bool tm_cleanup_hook_running();
// While the cleanup routine runs: once it has returned, `end` ends the program in place of what
// the caller of tm_cleanup_hook_run would do next.
void tm_cleanup_hook_end_after(void (*end)());

// Drops waiting keys, then reads one; an extended key comes as its scan code times 256.
int cl_kb_get();
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyUp = 0x4800;
inline constexpr int kKeyDown = 0x5000;
inline constexpr int kKeyF1 = 0x3B00;

// Copies at most n - 1 characters and stores a zero at position n - 1; nothing when n is 0.
char* tm_strncpy(char* destination, const char* source, std::size_t n);
