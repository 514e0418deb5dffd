/*
 * Declares nvload's texts and the numbers that index them, the same numbers serving whichever
 * language is chosen.
 */
#pragma once
#include "console/clmsg.hpp"

enum : int {
    kNvloadWorking = 0,
    kNvloadDone = 1,
    kNvloadOpenError = 2,
    kNvloadReadError = 3,
    kNvloadEisaWriteError = 4,
    // Must stay last: its value is the message count that sizes each language's array.
    kNvloadMessages = 5,
};
inline constexpr int kNvloadUsageLines = 5;

extern const lng_msg kNvloadText[];
extern const char* const kNvloadBanner;
extern const char* const kNvloadUsage[kNvloadUsageLines];
