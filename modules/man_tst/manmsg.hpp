/*
 * Numbers the texts that man_msg fetches from the language array chosen at load time; the subtests
 * pass the result to man_report, often through tm_format.
 */
#pragma once
// The system-board module's messages: 63 a language.

#include "console/clmsg.hpp"

// The highest index is therefore 62.
inline constexpr int kManMessages = 63;

// Each value is a direct array index without a range check, so a text inserted in the language
// arrays shifts the ones behind it. 34 and 37 have no name here.
enum ManMsg : int {
    kMsgMainBoard = 1,
    kMsgCpu = 7,  // 7-22: the subtests' names, in table order
    kMsgCpuError = 23,
    kMsgCacheError = 24,
    kMsgMapCache = 25,
    kMsgBiosRom = 26,
    kMsgAbios = 27,
    kMsgCmosRam = 28,
    kMsgPic1Path = 29,
    kMsgPic2Path = 30,
    kMsgSystemTimer = 31,
    kMsgRtc = 32,
    kMsgPageRegister = 33,
    kMsgRefresh = 35,
    kMsgClockCal = 36,
    kMsgPortB = 38,
    kMsgNoWrap = 39,
    kMsgFalseWrap = 40,
    kMsgPicFunctional = 41,
    kMsgTimer2 = 42,
    kMsgDma1 = 43,
    kMsgDma2 = 44,
    kMsgRegister = 45,
    kMsgPortData = 46,
    kMsgEepromData = 47,
    kMsgSramData = 48,
    kMsgWriteProtect = 49,
    kMsgSlowDown = 50,
    kMsgFailsafeNoNmi = 51,
    kMsgFailsafe = 52,
    kMsgEepromWarning1 = 53,
    kMsgEepromWarning2 = 54,
    kMsgDiskette1 = 55,
    kMsgDiskette2 = 56,
    kMsgEscAbort = 57,
    kMsgEnterContinue = 58,
    kMsgDmaData = 59,
    kMsgCprFunctional = 60,
    kMsgCprMath = 61,
    kMsgCprInterrupt = 62,
};

extern const lng_msg man_lng_msg[];
