#pragma once
// The texts of the utilities' critical-error dialog in five languages.

#include "console/clmsg.hpp"

enum : int {
    kCritTitle = 0,
    kCritDevice = 1,  // "%s": the device's name
    kCritDrive = 2,   // "%c": the drive letter
    kCritKeys = 3,
    kCritFirstError = 4,  // DOS error codes 0-13 follow
    kCriticalTexts = 18,
};
inline constexpr int kCritErrorCodes = kCriticalTexts - kCritFirstError;

extern const lng_msg kCriticalTextTable[];
