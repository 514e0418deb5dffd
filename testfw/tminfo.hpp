#pragma once
// The test manager's device table behind interrupt vector 61h: two signature words, an entry
// count and ten entries, which test modules started with /m fill.

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kInfoSignature1 = 0x5678;
inline constexpr uint16_t kInfoSignature2 = 0x1234;
inline constexpr int kInfoEntries = 10;
inline constexpr int kInfoTextSize = 40;  // at most 39 characters and a zero byte
inline constexpr uint8_t kInfoVector = 0x61;

struct [[gnu::packed]] info_entry {
    uint16_t unit;     // handed back to the module as its unit switch
    uint16_t present;  // 1 selectable, 0 shown as absent
    char text[kInfoTextSize];
};
static_assert(sizeof(info_entry) == 44);
static_assert(offsetof(info_entry, present) == 2);
static_assert(offsetof(info_entry, text) == 4);

struct [[gnu::packed]] info_block {
    uint16_t signature1;
    uint16_t signature2;
    uint16_t count;
    info_entry entry[kInfoEntries];
};
static_assert(sizeof(info_block) == 6 + 10 * 44);
static_assert(offsetof(info_block, signature2) == 2);
static_assert(offsetof(info_block, count) == 4);
static_assert(offsetof(info_block, entry) == 6);

// Appends an entry when vector 61h points at a table with the signature and fewer than ten
// entries (a count outside 0-9 counts as full); the description is cut to 39 characters.
void tm_register_device(uint16_t unit, uint16_t present, const char* description);
