// The machine's drives: what the profile's [[drive]] sections make of them, the media in them
// (shared by every process of the machine in the media area, so DOS and the disk BIOS see one
// medium), and the media events of key scripts and `pcsim`.
//
// Profile:
//   [[drive]]
//   letter = "A"               # A to Z
//   dir = "disks/a"            # a host directory (relative paths: from the machine directory)
//   image = "a.img"            # or a FAT12/FAT16 image; neither: an empty drive
//   boot = true                # the drive the machine starts from
//   protect = true             # the write-protect tab is set
//   same_as = "A"              # B: answers for A:'s diskette drive (one drive, two letters)
//   disk = "hd0"               # or the medium is that [[disk]]'s (one record for DOS and the disk
//                              # models; `pcsim disk insert|eject` refuse such a drive)
//
// A host directory that does not exist is made at power-on. An image that does not exist leaves
// the drive empty (not ready).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/key_script.hpp"
#include "platform/storage/media_state.hpp"

namespace pcsim {
class Machine;
class Profile;
}  // namespace pcsim

namespace pcsim::storage {

enum class DriveKind : uint8_t { none = 0, image = 1, host_dir = 2 };

inline constexpr uint8_t kNoShare = 0xFF;

struct alignas(8) DriveSlot {
    uint8_t kind;    // DriveKind
    uint8_t shares;  // the drive whose medium this letter uses, kNoShare for its own
    uint8_t boot;    // 1 for the boot drive
    uint8_t disk;    // the [[disk]] whose medium this letter uses, kNoShare for none
    uint8_t reserved[4];
    // The medium: an image, or for a host-directory drive the directory's path in image_path.
    MediaState media;
};
static_assert(sizeof(DriveSlot) == 288);
static_assert(offsetof(DriveSlot, media) == 8);

inline constexpr uint32_t kMediaAreaMagic = 0x3244454D;  // "MED2"
inline constexpr int kMaxDiskMedia = 8;

struct alignas(8) MediaArea {
    uint32_t magic;
    uint32_t reserved;
    DriveSlot drive[26];
    storage::MediaState disk[kMaxDiskMedia];  // the media of the [[disk]] sections, in order
};
static_assert(sizeof(MediaArea) <= 16 * 1024);

// Binds the media area (once per process) and returns it.
MediaArea& media_area(Machine& m);

// What of the media area is out of range (drive kinds, shared drives, paths, geometry); empty
// when it is sound.
std::string media_area_damage(const MediaArea& area);

// Refuses (with a MachineError naming the file, line and key) [[drive]] sections that setup_drives
// would refuse; changes nothing.
void check_drive_sections(const Profile& profile);

// Reads the profile's drives into the media area (power-on).
void setup_drives(Machine& m);

DriveKind drive_kind(Machine& m, uint8_t drive);
// The medium of the n-th [[disk]] section.
storage::MediaState* disk_media(Machine& m, size_t n);
// True when the drive's medium is a hard disk's (no media changes).
bool drive_is_disk(Machine& m, uint8_t drive);
// The medium in a drive (0 = A), following same_as; nullptr when the letter names no drive. The
// disk BIOS reaches diskettes A:, B: and hard disks C:, D: through this.
MediaState* drive_media(Machine& m, uint8_t drive);
// The drive with boot = true; else A: when it exists, else the first drive.
uint8_t boot_drive(Machine& m);
// Removable (diskette) drives: A: and B:.
bool drive_removable(uint8_t drive);

// Media changes. A relative path is taken from the machine directory. insert_media puts an image
// into an image drive or a directory into a host-directory drive; false, with the reason in
// `error`, when the drive or the path does not suit.
bool insert_media(Machine& m, uint8_t drive, const std::string& path, std::string* error = nullptr);
// Whether insert_media would take the path, changing nothing.
bool media_fits(Machine& m, uint8_t drive, const std::string& path, std::string* error = nullptr);
void eject_media(Machine& m, uint8_t drive);
void set_write_protect(Machine& m, uint8_t drive, bool on);

// Executes a key script's InsertMedia, EjectMedia or WriteProtect event (with the insert's path);
// false when the event is of another kind or cannot be carried out.
bool apply_media_event(Machine& m, const input::KeyScriptEvent& event, std::string_view path);

}  // namespace pcsim::storage
