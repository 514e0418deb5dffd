#pragma once
// The module's messages: 95 texts per language, chosen at start with tm_msg_get.

#include "console/clmsg.hpp"

inline constexpr int kHduMessageCount = 95;
extern const lng_msg hdu_lng_msg[];
