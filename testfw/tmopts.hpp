#pragma once
// The test options (environment variables, values compared without regard to case). Each getter
// returns one of the framework's own constant words, so callers compare with those.

#include <string>

inline constexpr const char* kTmYesWord = "y";
inline constexpr const char* kTmNoWord = "n";
inline constexpr const char* kTmDefaultLogDevice = "error.log";
inline constexpr const char* kTmLogFormatManu = "manu";
inline constexpr const char* kTmLogFormatField = "field";
inline constexpr const char* kTmDefaultStation = "field";
inline constexpr const char* kTmOnErrorWait = "wait";
inline constexpr const char* kTmOnErrorContinue = "continue";
inline constexpr const char* kTmOnErrorAbort = "abort";

// OPT_LOGGING: "y" when set to y, else "n".
const char* tm_opt_logging();
// OPT_LOG_DEVICE: the value, or "error.log" when unset or empty.
std::string tm_opt_log_device();
// OPT_LOG_FORMAT: "manu" when set to manu, else "field".
const char* tm_opt_log_format();
// OPT_STATION_NAME: the value, or "field" when unset or empty.
std::string tm_opt_station_name();
// OPT_BLACK_BOX: "y" when set to y, else "n".
const char* tm_opt_black_box();
// OPT_ON_TEST_ERROR: "continue" or "abort" when set to one of them, else "wait".
const char* tm_opt_on_test_error();
