#pragma once
// The Weitek module's messages: 10 a language.

#include "console/clmsg.hpp"

inline constexpr int kWeiMessages = 10;

enum WeiMsg : int {
    kMsgWeitek = 0,
    kMsgWeitekTest = 1,
    kMsgController = 2,  // 2-4: the subtests' names, in table order
    kMsgNotPresent = 5,
    kMsgControllerError = 6,  // 6-8: the subtests' errors, in table order
    kMsgWeitekError = 9,
};

extern const lng_msg wei_lng_msg[];
