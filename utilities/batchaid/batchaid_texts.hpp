/*
 * Ties a message number to its text: code that reports something passes an enumerator, and the
 * same number is the text's place in a language's array.
 */
#pragma once
// batchaid's messages: one array of 47 texts per language, chosen by OPT_LANG.

#include "console/clmsg.hpp"

// The values are array positions, so a message put in the middle shifts the later ones and has to
// go in at the same place in the texts.
enum BaMsg : int {
    kBaHelpH = 0,
    kBaHelpV = 1,
    kBaHelpBoot = 2,
    kBaUsageBoot = 3,
    kBaHelpCfgcmp = 4,
    kBaUsageCfgcmp = 5,
    kBaHelpChkpod = 6,
    kBaUsageChkpod = 7,
    kBaHelpChkpos = 8,
    kBaUsageChkpos = 9,
    kBaHelpChkptPass = 10,
    kBaHelpChkptFail = 11,
    kBaUsageChkpt = 12,
    kBaHelpChkrun = 13,
    kBaUsageChkrun = 14,
    kBaHelpErrlevel = 15,
    kBaUsageErrlevel = 16,
    kBaHelpLog = 17,
    kBaUsageLog = 18,
    kBaHelpStation = 19,
    kBaUsageStation = 20,
    kBaHelpStatus = 21,
    kBaUsageStatus = 22,
    kBaConfigError = 23,
    kBaPodError = 24,
    kBaCannotOpen = 25,
    kBaCannotClose = 26,
    kBaCannotRead = 27,
    kBaCannotWrite = 28,
    kBaCannotSeek = 29,
    kBaCannotGetLength = 30,
    kBaCannotGetPosition = 31,
    kBaFstatError = 32,
    kBaPrimaryHasSuffix = 33,
    kBaFirstCountPositive = 34,
    kBaNegativeCount = 35,
    kBaNoPositiveCount = 36,
    kBaNoNegativeCount = 37,
    kBaBadCheckpointFile = 38,
    kBaFileEmpty = 39,
    // Its text takes two names, the primary's and then the copy's, in that order.
    kBaNeitherValid = 40,
    kBaCannotRun = 41,
    kBaLastRecordInvalid = 42,
    kBaLastRecordNotFound = 43,
    kBaOutOfEnvironment = 44,
    kBaWrongStation = 45,
    kBaNoParallelPort = 46,
    // One past the last message, 46, so it is a count and has no text.
    kBaMsgCount = 47,
};

extern const lng_msg batchaid_lng_msg[];

inline constexpr const char* kBaVersion = "BATCHAID 1.03 02/12/91";
