/*
 * Gives the indexes into each language's message table, with the last enumerator serving as the
 * table size.
 */
#pragma once
#include "console/clmsg.hpp"

enum : int {
    kNvsaveWorking = 0,
    kNvsaveDone = 1,
    kNvsaveCreateError = 2,
    kNvsaveWriteError = 3,
    kNvsaveMessages = 4
};
inline constexpr int kNvUsageLines = 5;

extern const lng_msg kNvsaveText[];
extern const char* const kNvsaveBanner;
extern const char* const kNvsaveUsage[kNvUsageLines];
