#pragma once
// The option table of the test manager: five rows of the framework's parameter kinds.

#include <cstdint>

#include "apps/testhub/messages.hpp"
#include "apps/testhub/text_type.hpp"
#include "testfw/tmparam.hpp"

inline constexpr int kOptionCount = 5;
constexpr int kStationMax = 8;
constexpr int kLogDeviceMax = 72;
constexpr const char* kStationChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr const char* kLogDeviceChars = ":\\._abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

inline int16_t accept_any(const char*) {
    return 1;
}

// The option table with its values; texts are taken from the current messages when used.
struct testhub_option_table {
    tm_choice_item on_error_items[3] = {
        {"Wait", 0, "WAIT"}, {"Continue", 1, "CONTINUE"}, {"Abort", 2, "ABORT"}};
    tm_choice_value on_error{on_error_items, 3, 0};
    char station_buffer[kStationMax + 1] = "Field";
    tm_text_value station{station_buffer, kStationMax, kStationChars, nullptr};
    tm_choice_item format_items[2] = {{"Field Service", 0, "FIELD"}, {"Manufacturing", 1, "MANU"}};
    tm_choice_value format{format_items, 2, 0};
    int16_t logging = 0;
    char device_buffer[kLogDeviceMax + 1] = "error.log";
    tm_text_value device{device_buffer, kLogDeviceMax, kLogDeviceChars, accept_any};
    tm_param params[kOptionCount] = {
        {"On Test Error", kMsgOnTestError, "OPT_ON_TEST_ERROR", 1, &tm_choice_type, &on_error},
        {"Station Name", kMsgStationName, "OPT_STATION_NAME", 1, &tm_text_type, &station},
        {"Log Format", kMsgLogFormat, "OPT_LOG_FORMAT", 1, &tm_choice_type, &format},
        {"Logging", kMsgLogging, "OPT_LOGGING", 1, &tm_yesno_type, &logging},
        {"Log Device", kMsgLogDevice, "OPT_LOG_DEVICE", 1, &tm_text_type, &device},
    };

    testhub_option_table() = default;
    testhub_option_table(const testhub_option_table&) = delete;
    testhub_option_table& operator=(const testhub_option_table&) = delete;

    // Labels and choice texts from the current messages.
    void texts_from_messages();
};
