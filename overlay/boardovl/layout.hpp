#pragma once
// The overlay's image and memory as its loader places them, and the records of the far-call
// protocol. Offsets are from the image's segment (offset 0 of the block it is loaded into).
//
//   0000h  8 bytes zero (the data-selecting routine of the original is part of the entry here)
//   0008h  the entry: a callback stub with the built-in id kOverlayBoardEntry
//   0018h  the carried board ID: 3 bytes
//   0020h  the defaults: 51 (register, value) pairs
//   1100h  the CFG text, ended by a NUL; the image ends there
//   then, zeroed by the loader: the 14 function records (742 bytes), the result block (20 bytes),
//   the buffer of INT 15h D801h (320 bytes) and the loaded flag (1 byte).

#include <cstddef>
#include <cstdint>

#include "overlay/boardovl/cfg_text.hpp"

namespace boardovl {

inline constexpr uint16_t kEntryOffset = 0x0008;
inline constexpr uint16_t kBoardIdOffset = 0x0018;
inline constexpr uint16_t kDefaultsOffset = 0x0020;
inline constexpr int kDefaultPairs = 51;
inline constexpr uint16_t kCfgOffset = 0x1100;

inline constexpr int kFunctions = 14;
// The function records in CFG order.
enum Fn {
    kDriveA,
    kDriveB,
    kDriveC,
    kDriveD,
    kDisplay,
    kBaseMemory,
    kExtendedMemory,
    kReservedMemory,
    kMemoryTest,
    kSpecial,
    kMousePort,
    kI860,
    kWeitek,
    kLimit16
};
inline constexpr size_t kRecordHeader = 30;
inline constexpr size_t kEntrySize = 14;
inline constexpr size_t kSelections = 26;
inline constexpr size_t kRecordsSize = 13 * (kRecordHeader + kEntrySize) + (kRecordHeader + 10 * kEntrySize);
static_assert(kRecordsSize == 742);
inline constexpr size_t kResultSize = 20;
inline constexpr size_t kEisaBufferSize = 320;

// Where the parts behind the image start, for an image of `image_size` bytes.
struct MemoryMap {
    size_t records, result, eisa_buffer, loaded_flag, end;
};
constexpr MemoryMap memory_map(size_t image_size) {
    return {image_size, image_size + kRecordsSize, image_size + kRecordsSize + kResultSize,
            image_size + kRecordsSize + kResultSize + kEisaBufferSize,
            image_size + kRecordsSize + kResultSize + kEisaBufferSize + 1};
}
// Offset of record i from the start of the records.
constexpr size_t record_offset(int i) {
    return size_t(i) * (kRecordHeader + kEntrySize) + (i > kSpecial ? 9 * kEntrySize : 0);
}
constexpr size_t record_size(int i) {
    return kRecordHeader + (i == kSpecial ? 10 : 1) * kEntrySize;
}

// The caller's argument block, on its stack after the far return address.
struct [[gnu::packed]] ParamBlock {
    uint16_t function;  // 0 load, 0200h store
    uint16_t reserved0;
    uint16_t word4;  // set to 0100h by load
    uint16_t word6;  // store acts only with bit 15
    uint8_t reserved8;
    uint8_t byte9;  // bit 6 cleared by load
    uint8_t reserved10[20];
    uint32_t result;  // far pointer to the result block, set by load
};
static_assert(offsetof(ParamBlock, word4) == 4);
static_assert(offsetof(ParamBlock, word6) == 6);
static_assert(offsetof(ParamBlock, byte9) == 9);
static_assert(offsetof(ParamBlock, result) == 30);
static_assert(sizeof(ParamBlock) == 34);

inline constexpr uint16_t kFunctionLoad = 0x0000, kFunctionStore = 0x0200;
inline constexpr uint16_t kStoreEnable = 0x8000;
inline constexpr uint8_t kByte9Cleared = 0x40;

}  // namespace boardovl
