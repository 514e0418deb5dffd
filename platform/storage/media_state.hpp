// The state of one drive's medium, shared by every process of a machine. It lives in the machine's
// shared mapping, so it is a fixed-layout record; DOS (through BlockDevice) and the disk BIOS read
// and write the same image through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pcsim::storage {

constexpr uint16_t kSectorSize = 512;

struct DiskGeometry {
    uint16_t cylinders = 0;
    uint16_t heads = 0;
    uint16_t sectors_per_track = 0;
    uint32_t total_sectors = 0;
};

// Aligned to 8 so that the generation counter can be updated atomically in place.
struct [[gnu::packed, gnu::aligned(8)]] MediaState {
    // The image file (a directory drive's directory), NUL-terminated; empty: no image. Relative to
    // the machine directory when it lies there (media_path.hpp).
    char image_path[256];
    uint8_t present;          // 0: drive empty (not ready)
    uint8_t write_protected;  // write-protect tab set
    uint8_t changed;          // changed line: set when a medium is inserted or swapped
    uint8_t events;  // counts media events (insert, eject, the tab set or cleared): a drive's change line
    uint32_t generation;  // bumped on every write to the medium and on every media change
    uint16_t cylinders;
    uint16_t heads;
    uint16_t sectors_per_track;
    uint16_t bytes_per_sector;  // always kSectorSize
    uint32_t total_sectors;
    uint32_t side_serial;  // bumped by every write of the medium's side record (side_record.hpp)
};
static_assert(sizeof(MediaState) == 280);
static_assert(offsetof(MediaState, present) == 256);
static_assert(offsetof(MediaState, write_protected) == 257);
static_assert(offsetof(MediaState, changed) == 258);
static_assert(offsetof(MediaState, events) == 259);
static_assert(offsetof(MediaState, generation) == 260);
static_assert(offsetof(MediaState, cylinders) == 264);
static_assert(offsetof(MediaState, heads) == 266);
static_assert(offsetof(MediaState, sectors_per_track) == 268);
static_assert(offsetof(MediaState, bytes_per_sector) == 270);
static_assert(offsetof(MediaState, total_sectors) == 272);
static_assert(offsetof(MediaState, side_serial) == 276);
static_assert(alignof(MediaState) == 8 && offsetof(MediaState, generation) % 4 == 0);

// The generation counter, read and bumped atomically (several processes map the same record).
uint32_t media_generation(const MediaState& media);
// Returns the value before the bump.
uint32_t bump_media_generation(MediaState& media);

// Puts an image into the drive: path, geometry, write protection; raises the changed line and
// bumps the generation. False when the path does not fit.
bool insert_medium(MediaState& media, std::string_view image_path, const DiskGeometry& geometry,
                   bool write_protected = false);
// Empties the drive; raises the changed line and bumps the generation.
void eject_medium(MediaState& media);

}  // namespace pcsim::storage
