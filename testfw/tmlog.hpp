#pragma once
// The error log: one record per reported error, appended to OPT_LOG_DEVICE while OPT_LOGGING is y.

#include <cstdint>
#include <string>

#include "platform/doscall/result.hpp"

struct tm_log_fields {
    std::string station;
    int hour = 0, minute = 0, second = 0;
    unsigned unit = 0;
    std::string module;           // field form
    int prog_num = 0;             // manu form
    std::string subtest;          // field form: the subtest's display name
    unsigned subtest_number = 0;  // manu form
    unsigned msg_num = 0;
    std::string text;
};

// The record as the program writes it ("\n" line ends; the text-mode stream makes them CR LF):
// field form "^S|station|hh:mm:ss|uu|module|subtest|mm\ntext\n\n", manu form
// "^Sstation hh:mm:ss uuppssmm\ntext\n\n".
std::string tm_log_record(bool manu, const tm_log_fields& f);

// The local time of the moment into the fields (00:00:00 when the clock gives no valid time).
void tm_log_local_time(tm_log_fields& f);
// Opens a log for appending, making it when it does not exist yet.
pcsim::doscall::Result<uint16_t> tm_log_open_append(const std::string& path);

// Appends one record when OPT_LOGGING is y, with the framework's critical-error handler on INT 24h
// for the time of the write; a log that cannot be opened, written or closed gives the
// "Cannot access error log" box.
void tm_log_error(uint16_t unit, const char* module, int16_t prog_num, const char* subtest_name,
                  uint16_t subtest_number, uint16_t msg_num, const char* text);
