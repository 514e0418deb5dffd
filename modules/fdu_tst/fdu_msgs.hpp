#pragma once
// The diskette module's 80 texts in five languages (code page 437).

#include "console/clmsg.hpp"

inline constexpr int kFduMessageCount = 80;

extern const lng_msg fdu_lng_msg[];
