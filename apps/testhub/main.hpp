#pragma once
// The test manager's ways out.

inline constexpr int kHubExitNormal = 0;
inline constexpr int kHubExitUsage = 1;
inline constexpr int kHubExitFatal = 2;
inline constexpr int kHubExitBreak = 3;

// The program's cleanup routine: vector 61h back when the device table is installed.
void testhub_cleanup();
// The table's vector back, the text in an error box that waits for Esc, mode 3, exit code 2.
[[noreturn]] void testhub_fatal(const char* text);
// The table's vector back, mode 3, exit with the code.
[[noreturn]] void testhub_break_exit(int code);

int testhub_main(int argc, char** argv);
// The interactive run.
void testhub_run();
