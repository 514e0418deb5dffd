/*
 * Reads the test options from the environment on each call and keeps nothing, so a change made
 * during a run takes effect at the next query.
 */
#include "testfw/tmopts.hpp"

#include <strings.h>

#include "testfw/tmenv.hpp"

namespace {

// An unset variable matches no word, which sends the caller to its default.
bool option_is(const char* name, const char* word) {
    std::optional<std::string> v = tm_getenv(name);
    return v && strcasecmp(v->c_str(), word) == 0;
}

std::string option_or(const char* name, const char* fallback) {
    std::optional<std::string> v = tm_getenv(name);
    return v && !v->empty() ? *v : std::string(fallback);
}

}  // namespace

const char* tm_opt_logging() {
    // The constant is returned rather than the user's spelling, so "Y" comes back as "y" and
    // callers can compare with plain strcmp.
    return option_is("OPT_LOGGING", kTmYesWord) ? kTmYesWord : kTmNoWord;
}

std::string tm_opt_log_device() {
    return option_or("OPT_LOG_DEVICE", kTmDefaultLogDevice);
}

const char* tm_opt_log_format() {
    return option_is("OPT_LOG_FORMAT", kTmLogFormatManu) ? kTmLogFormatManu : kTmLogFormatField;
}

std::string tm_opt_station_name() {
    return option_or("OPT_STATION_NAME", kTmDefaultStation);
}

const char* tm_opt_black_box() {
    return option_is("OPT_BLACK_BOX", kTmYesWord) ? kTmYesWord : kTmNoWord;
}

const char* tm_opt_on_test_error() {
    if (option_is("OPT_ON_TEST_ERROR", kTmOnErrorContinue)) return kTmOnErrorContinue;
    if (option_is("OPT_ON_TEST_ERROR", kTmOnErrorAbort)) return kTmOnErrorAbort;
    // Reached for "wait", for an unset variable and for an unknown word alike.
    return kTmOnErrorWait;
}
