/*
 * Holds the state of the current run and builds messages, log records and the fatal exit from it.
 * The message table must be set before ba_msg is used, and the name, number and exit code before a
 * failure can be reported properly.
 */
#include "utilities/batchaid/ba_run.hpp"

#include "console/cldos.hpp"
#include "testfw/tmlog.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstatus.hpp"

BaRun& ba_run() {
    static BaRun run;
    return run;
}

const char* ba_msg(int n) {
    return ba_run().msg[n];
}

std::string ba_msg_with(int n, const std::string& text) {
    return tm_format(ba_msg(n), text.c_str());
}

void ba_print_line(const std::string& text) {
    tm_stdout(text + "\n");
}

void batchaid_log(const std::string& text) {
    const BaRun& run = ba_run();
    tm_log_error(0, run.name.c_str(), run.number, "", 0, 0, text.c_str());
}

void batchaid_fatal(const std::string& text) {
    const BaRun& run = ba_run();
    ba_print_line(text);
    batchaid_log(text);
    tm_status_report(run.name.c_str(), run.number, kTmStatusFail);
    cl_dos_exit(uint8_t(run.fatal_exit_code));
}

void ba_usage(int usage_msg) {
    batchaid_fatal(ba_msg(usage_msg));
}

int ba_byte_argument(const char* text) {
    if (!*text) return -1;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so a long number is refused before the value can overflow.
        if (value > 255) return -1;
    }
    return value;
}
