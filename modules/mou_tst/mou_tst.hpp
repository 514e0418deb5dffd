#pragma once
// MOU_TST.EXE: the pointing-device module. Its message table.

#include "console/clmsg.hpp"

inline constexpr int kMouMsgCount = 15;
extern const lng_msg mou_lng_msg[];
