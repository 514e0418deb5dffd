#pragma once
// The floppy-tape module's 66 texts in five languages (code page 437).

#include "console/clmsg.hpp"

inline constexpr int kFtuMessageCount = 66;

extern const lng_msg ftu_lng_msg[];
