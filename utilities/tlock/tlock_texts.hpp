#pragma once
#include "console/clmsg.hpp"

enum : int {
    kTlockTitle = 0,
    kTlockPrompt = 1,
    kTlockHelp1 = 2,  // 2-6: the five lines on what is stored
    kTlockEsc = 7,
    kTlockMessages = 8
};

extern const lng_msg kTlockText[];
