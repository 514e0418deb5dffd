/*
 * Turns the outcome of a SCSI exchange into an error number and a message index. stu_status_error
 * looks first at the driver's result, then at the status word's high byte from the adapter, then
 * at its low byte from the target. When the target answers 02h it returns kStuSenseNeeded, and the
 * caller must fetch the sense data and pass them to stu_sense_error. Both functions work from
 * constant tables and keep no state.
 */
#include "modules/stu_tst/stu_decode.hpp"

#include "modules/stu_tst/stu_driver.hpp"

namespace {

struct Row {
    uint8_t code;
    StuError error;
};

constexpr Row kAdapterStatus[] = {
    {0x01, {10, 21}}, {0x0B, {11, 22}}, {0x11, {12, 23}}, {0x12, {13, 24}}, {0x13, {14, 25}},
    {0x14, {15, 26}}, {0x15, {16, 27}}, {0x16, {17, 28}}, {0x1F, {18, 29}}, {0x20, {19, 30}},
};

constexpr Row kSenseKeys[] = {
    {0x02, {34, 36}}, {0x03, {35, 37}}, {0x04, {36, 38}}, {0x05, {37, 39}}, {0x06, {38, 40}},
    {0x07, {39, 50}}, {0x08, {40, 41}}, {0x0A, {41, 42}}, {0x0B, {42, 43}}, {0x0D, {43, 44}},
};

// Key 0: the first bit that is set, by sense byte.
struct Bit {
    uint8_t byte, mask;
    StuError error;
};
constexpr Bit kKeyZeroBits[] = {
    {2, 0x80, {45, 46}}, {2, 0x40, {46, 47}}, {2, 0x20, {47, 48}}, {8, 0x40, {48, 49}},
    {8, 0x10, {39, 50}}, {8, 0x08, {49, 51}}, {8, 0x04, {50, 52}}, {8, 0x02, {51, 53}},
    {9, 0x20, {52, 54}}, {9, 0x08, {53, 55}}, {9, 0x04, {54, 56}},
};

}  // namespace

StuError stu_status_error(int result, uint16_t status) {
    if (result == kStuNoSemaphore) return {1, 16};
    if (result == kStuNoCompletion) return {2, 17};
    const uint8_t adapter = uint8_t(status >> 8), target = uint8_t(status);
    // An adapter error hides the target's byte: 1102h gives error 12 and does not ask for sense.
    if (adapter) {
        for (const Row& r : kAdapterStatus) {
            if (r.code == adapter) return r.error;
        }
        return {20, 31};
    }
    switch (target) {
        case 0x00:
            return {0, 0};
        case 0x02:
            return {kStuSenseNeeded, 0};
        case 0x08:
            return {30, 32};
        case 0x18:
            return {31, 33};
        default:
            return {32, 34};
    }
}

StuError stu_sense_error(const uint8_t* sense) {
    const uint8_t key = sense[2] & 0x0F;
    if (key) {
        for (const Row& r : kSenseKeys) {
            if (r.code == key) return r.error;
        }
        return {44, 45};
    }
    // The first matching row wins, so the table's order is a priority: sense[2] = C0h gives 45,
    // not 46.
    for (const Bit& b : kKeyZeroBits) {
        if (sense[b.byte] & b.mask) return b.error;
    }
    if (sense[10] || sense[11]) return {55, 57};
    if (sense[12] || sense[13]) return {56, 58};
    return {57, 59};
}
