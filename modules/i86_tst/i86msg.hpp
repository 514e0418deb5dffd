#pragma once
// The i860 board module's messages: 29 a language.

#include "console/clmsg.hpp"

inline constexpr int kI86Messages = 29;

enum I86Msg : int {
    kMsgTitle = 0,
    kMsgBoard = 1,
    kMsgAddress = 7,  // 7-12: the subtests' names, in table order
    kMsgNotConfigured = 13,
    kMsgNoMemory = 14,
    kMsgDataAtPort = 15,
    kMsgData = 16,
    kMsgNotFinished = 17,
    kMsgNoResponse = 18,
    kMsgUnknown = 19,
    kMsg486NotInterrupted = 20,
    kMsg860NotInterrupted = 21,
    kMsgAttentionMask = 22,
    kMsgRtcCount = 23,
    kMsgRtcMask = 24,
    kMsgCannotOpen = 25,
    kMsgBadMagic = 26,
    kMsgUnresolved = 27,
    kMsgNotExecutable = 28,
};

extern const lng_msg i86_lng_msg[];
