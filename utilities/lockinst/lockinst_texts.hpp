#pragma once
#include "console/clmsg.hpp"

inline constexpr int kLockinstMessages = 53;
// The first message of each error form (errors 1-7), of the drive prompt and of the question.
enum : int { kLiQuestion = 17, kLiDrivePrompt = 22 };

extern const lng_msg kLockinstText[];
