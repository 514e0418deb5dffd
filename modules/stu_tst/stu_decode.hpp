#pragma once
// The streaming-tape module's error numbers: an exchange's result and status word, and the sense
// data of a CHECK CONDITION, each turned into one numbered message.

#include <cstdint>

struct StuError {
    uint16_t number;  // 0: none
    int msg;          // the message's index
};

// kStuSenseNeeded: the target answered CHECK CONDITION; the sense data decide.
inline constexpr uint16_t kStuSenseNeeded = 0xFFFF;

StuError stu_status_error(int result, uint16_t status);
// `sense`: at least 14 bytes of extended sense data.
StuError stu_sense_error(const uint8_t* sense);

// The error numbers and messages the module reports besides the tables.
enum StuMsg : int {
    kStuMsgUnit = 0,
    kStuMsgSubtests = 1,  // 1-6: the subtests' names, in table order
    kStuMsgConfiguration = 7,
    kStuMsgAdapter = 8,
    kStuMsgSlot = 9,
    kStuMsgFirmware = 10,
    kStuMsgDrive = 11,
    kStuMsgManufacturer = 12,
    kStuMsgModel = 13,
    kStuMsgRevision = 14,
    kStuMsgContinueQuit = 15,
    kStuMsgPattern = 18,
    kStuMsgNotPresent = 19,
    kStuMsgInvalidCartridge = 20,
    kStuMsgSenseFailed = 35,
    kStuMsgNoCartridge = 49,
    kStuMsgProtected = 50,
    kStuMsgDestroyed = 60,
    kStuMsgScratch = 61,
    kStuMsgUnprotect = 62,
};
inline constexpr int kStuMessages = 63;
