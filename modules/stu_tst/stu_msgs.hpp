#pragma once
// The streaming-tape module's message tables (stu_decode.hpp numbers them).

#include "console/clmsg.hpp"
#include "modules/stu_tst/stu_decode.hpp"

extern const lng_msg stu_lng_msg[];
