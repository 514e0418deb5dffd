/*
 * Names positions in a language's text array, which hub_msg uses directly as subscripts.
 */
#pragma once
// The test manager's texts: five arrays of 37, chosen by OPT_LANG.

#include "console/clmsg.hpp"

// The values must follow the order of the arrays. Gaps such as 7 to 9 are positions without a
// name, and kMsgCount is one past the last index, 36.
enum testhub_msg : int {
    kMsgMainMenu = 6,
    kMsgTestComputer = 10,
    kMsgTestComputerTitle = 11,
    kMsgSetTestOptions = 13,
    kMsgPassed = 15,
    kMsgFailed = 16,
    kMsgAborted = 17,
    kMsgAbsent = 18,
    kMsgUntested = 19,
    kMsgLoading = 20,
    kMsgOnTestError = 21,
    kMsgStationName = 22,
    kMsgLogFormat = 23,
    kMsgLogging = 24,
    kMsgLogDevice = 25,
    kMsgOutOfEnvironment = 26,
    kMsgWait = 30,
    kMsgContinue = 31,
    kMsgAbort = 32,
    kMsgFieldService = 33,
    kMsgManufacturing = 34,
    kMsgNextPage = 35,
    kMsgPage = 36,
    kMsgCount = 37,
};

extern const lng_msg testhub_lng_msg[];
