#pragma once
// The format utility's fixed-layout records: the drive record's BIOS parameter table image, the
// defect entry, the drive-type record, and the interface types.

#include <cstddef>
#include <cstdint>

namespace fmt {

enum Iface : int16_t { kSt506 = 0, kMcaEsdi = 1, kScsi = 3, kTaskFileEsdi = 4 };

// The PC BIOS fixed-disk parameter table, as vectors 41h and 46h point at it.
struct [[gnu::packed]] Fdpt {
    uint16_t cylinders;
    uint8_t heads;
    uint16_t reduced_write;
    uint16_t precomp;
    uint8_t ecc_burst;
    uint8_t control;
    uint8_t timeouts[3];
    uint16_t landing;
    uint8_t sectors;
    uint8_t reserved;
};
static_assert(sizeof(Fdpt) == 16);
static_assert(offsetof(Fdpt, precomp) == 5);
static_assert(offsetof(Fdpt, control) == 8);
static_assert(offsetof(Fdpt, landing) == 12);
static_assert(offsetof(Fdpt, sectors) == 14);

struct [[gnu::packed]] DefectEntry {
    int16_t cylinder;
    int16_t head;
    int16_t sector;
    uint16_t error;  // 10: the formats skip the entry
    uint16_t aba_low;
    uint16_t aba_high;
    uint32_t lba;
};
static_assert(sizeof(DefectEntry) == 16);
static_assert(offsetof(DefectEntry, lba) == 12);

inline constexpr int kDefectSlots = 254;
inline constexpr uint16_t kDefectTableBytes = kDefectSlots * sizeof(DefectEntry);  // 4064
inline constexpr uint16_t kBufferBytes = 5120;
inline constexpr uint16_t kSkipErrorCode = 10;

// The record an ST506 format leaves at cylinder 0, head 0, sector 2.
struct [[gnu::packed]] DriveTypeRecord {
    uint16_t length;  // 41
    char text[21];    // "KESTRANA HDU TYPE " and three digits
    uint8_t blank;    // 20h
    uint8_t type;
    uint16_t cylinders;
    uint8_t heads;
    uint16_t zero0;
    uint16_t precomp;
    uint8_t zero1;
    uint8_t control;
    uint8_t zero2[3];
    uint16_t landing;
    uint8_t sectors;
    uint8_t zero3;
};
static_assert(sizeof(DriveTypeRecord) == 41);
static_assert(offsetof(DriveTypeRecord, type) == 24);
static_assert(offsetof(DriveTypeRecord, cylinders) == 25);
static_assert(offsetof(DriveTypeRecord, precomp) == 30);
static_assert(offsetof(DriveTypeRecord, control) == 33);
static_assert(offsetof(DriveTypeRecord, landing) == 37);
static_assert(offsetof(DriveTypeRecord, sectors) == 39);

}  // namespace fmt
