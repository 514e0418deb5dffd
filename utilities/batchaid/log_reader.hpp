#pragma once
// The error log read back: the last record's station and program, for the failed-step report.

#include <cstdint>
#include <string>

struct LogRecord {
    std::string station;  // at most 20 characters
    std::string program;  // the manu form's number named from the table, the field form's module
    int16_t number = 0;   // the manu form's number, the field form's module numbered from the table
};

// The first line of a record, parsed in the manu form, else the field form, else the field form
// with an empty subtest name; false when none fits.
bool parse_log_record(const std::string& first_line, LogRecord& out);

// The last record of the log OPT_LOG_DEVICE names. A device (a printer) gives an empty station and
// program and number 0. A log that cannot be opened, read or placed, an empty one, one without a
// record and a last record that does not parse end the program through batchaid_fatal.
LogRecord log_last_record();
