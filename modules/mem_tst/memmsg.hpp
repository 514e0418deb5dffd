#pragma once
// The memory module's messages: 17 a language.

#include "console/clmsg.hpp"

inline constexpr int kMemMessages = 17;

enum MemMsg : int {
    kMsgMemory = 0,
    kMsgMemoryTest = 1,
    kMsgAddressing = 2,  // 2-6: the subtests' names, in table order
    kMsgBaseError = 7,   // 7-15: the findings, by status bit
    kMsgNoExtended = 15,
    kMsgLocation = 16,
};

extern const lng_msg mem_lng_msg[];
