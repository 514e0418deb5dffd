#pragma once
// One run of batchaid: its identity (the switch's name and program number, used by every log
// record and status report), its messages and the one way every failure ends it.

#include <cstdint>
#include <string>

struct BaRun {
    std::string name;    // the first argument without its slash
    int16_t number = 0;  // its program number, 0 when the table has none
    int fatal_exit_code = 1;
    const char* const* msg = nullptr;
};

BaRun& ba_run();
const char* ba_msg(int n);
// A message with one text in the place of its %s.
std::string ba_msg_with(int n, const std::string& text);

// The text and a newline on standard output.
void ba_print_line(const std::string& text);

// The text on standard output, the error-log record, the FAIL status report, the fatal exit code.
[[noreturn]] void batchaid_fatal(const std::string& text);
// The error-log record of the run: unit 0, the run's name and number, no subtest, message 0.
void batchaid_log(const std::string& text);
// The switch's usage line through the fatal path.
[[noreturn]] void ba_usage(int usage_msg);

// A decimal number from 0 to 255 of digits only (leading zeros allowed); -1 for anything else.
int ba_byte_argument(const char* text);
