/*
 * Numbers the program's messages from 0 to 27 and declares the text table they go with, so a
 * number and its table entry have to move together.
 */
#pragma once
#include "console/clmsg.hpp"

enum : int {
    kDupMenuTitle = 0,
    kDupStart1 = 1,
    kDupStart2 = 2,
    kDupKeysStart = 3,
    kDupKeysEnd = 4,
    kDupTypeBad1 = 5,
    kDupTypeBad2 = 6,
    kDupSource1 = 7,
    kDupSource2 = 8,
    kDupTarget1 = 9,
    kDupTarget2 = 10,
    kDupReadError = 11,
    kDupUnusable = 12,
    kDupWriteError = 13,
    kDupComplete = 14,
    kDupReading = 15,
    kDupWriting = 16,
    kDupFormatting = 17,
    kDupProtected1 = 18,
    kDupProtected2 = 19,
    kDupFormatError1 = 20,
    kDupFormatError2 = 21,
    kDupKeysBusy = 22,
    kDupTitle = 23,
    kDupNotReady = 24,
    kDupInsertB = 25,
    kDupInsertUser = 26,
    kDupCmosError = 27,
    // One past the last message number, so it grows with the list.
    kDupMessages = 28
};

extern const lng_msg kDupdiskText[];
