// A hard disk's side record (side_record.hpp): what its plain image (the logical sectors in order:
// a SCSI disk's by LBA, a task-file disk's by native cylinder, head and sector ID) has no place for.
//
// Record kinds:
//   geometry     key 0: the disk's geometry (written with the first other record)
//   id_table     key cylinder * heads + head: the track's slots, from 1, each a flag (00h good,
//                80h bad) and an ID (C H R N); without it the track is 1:1 (slot s holds ID s, and
//                on the ESDI board slot spt + 1 holds ID 0, the spare)
//   sector_data  key (cylinder * heads + head) << 8 | R: the 512 bytes of an ID outside 1 to spt
//                (the spare's), which the plain image has no place for
//   grown_list   key 0: a SCSI disk's grown defects, LBAs
//   healed       key 0: the places a reassign or a format healed (their faults no longer fire)
//   secondary_map key 0: an MCA ESDI disk's secondary defect map, RBAs, as a format last wrote it
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/side_record.hpp"

namespace pcsim::storage {

enum class DiskSideKind : uint16_t {
    geometry = 1,
    id_table = 2,
    sector_data = 3,
    grown_list = 4,
    healed = 5,
    secondary_map = 6
};

struct [[gnu::packed]] SideDiskGeometry {
    uint32_t blocks;  // blocks of the plain image
    uint16_t cylinders;
    uint8_t heads;
    uint8_t sectors;  // sectors per track (IDs 1 to sectors)
    uint8_t slots;    // slots per track: sectors, or sectors + 1 with the spare
    uint8_t reserved0;
    uint16_t raw_sector_bytes;
    uint16_t raw_track_bytes;
    uint16_t bios_cylinders;  // the BIOS's view of the disk
    uint8_t bios_heads;
    uint8_t bios_sectors;
    uint8_t reserved1[6];
};
static_assert(sizeof(SideDiskGeometry) == 24);
static_assert(offsetof(SideDiskGeometry, cylinders) == 4);
static_assert(offsetof(SideDiskGeometry, slots) == 8);
static_assert(offsetof(SideDiskGeometry, raw_sector_bytes) == 10);
static_assert(offsetof(SideDiskGeometry, bios_cylinders) == 14);

inline constexpr uint8_t kSlotGood = 0x00;
inline constexpr uint8_t kSlotBad = 0x80;

struct [[gnu::packed]] SideIdSlot {
    uint8_t flag;
    uint8_t head;
    uint16_t cylinder;
    uint8_t sector;
    uint8_t size_code;  // N: 2 for 512 bytes
    bool operator==(const SideIdSlot&) const = default;
};
static_assert(sizeof(SideIdSlot) == 6);
static_assert(offsetof(SideIdSlot, cylinder) == 2);
static_assert(offsetof(SideIdSlot, sector) == 4);

enum class HealedWhere : uint8_t { lba = 1, track = 2, disk = 3 };

struct [[gnu::packed]] SideHealed {
    uint8_t where;  // HealedWhere
    uint8_t reserved[3];
    uint32_t a;  // lba, or cylinder
    uint32_t b;  // head
    bool operator==(const SideHealed&) const = default;
};
static_assert(sizeof(SideHealed) == 12);
static_assert(offsetof(SideHealed, a) == 4);

class DiskSide {
  public:
    // Opens the side record of `image_path`; a damaged one, or one whose places lie past
    // `geometry`, throws MachineError naming its path.
    DiskSide(const std::string& image_path, SideMedium medium, const SideDiskGeometry& geometry,
             uint32_t* serial = nullptr);

    SideRecord& record() { return side_; }
    const SideDiskGeometry& geometry() const { return geometry_; }
    bool plain() { return !side_.exists(); }

    std::vector<SideIdSlot> default_id_table(uint32_t cylinder, uint32_t head) const;
    // The track's slots, from slot 1 at index 0.
    std::vector<SideIdSlot> id_table(uint32_t cylinder, uint32_t head);
    bool id_table_is_default(uint32_t cylinder, uint32_t head);
    // A table of `slots` entries; one like the default removes the track's record.
    void set_id_table(uint32_t cylinder, uint32_t head, std::span<const SideIdSlot> slots);

    // The bytes of ID `r` of a track kept here (zeros when never written).
    void sector_data(uint32_t cylinder, uint32_t head, uint8_t r, std::span<uint8_t> out);
    void set_sector_data(uint32_t cylinder, uint32_t head, uint8_t r, std::span<const uint8_t> in);

    std::vector<uint32_t> grown_list();
    void set_grown_list(std::span<const uint32_t> lbas);

    // An MCA ESDI disk's secondary defect map; nullopt while no format has written one.
    std::optional<std::vector<uint32_t>> secondary_map();
    void set_secondary_map(std::span<const uint32_t> rbas);

    std::vector<SideHealed> healed();
    void add_healed(const SideHealed& place);
    // Whether a logical place (an LBA, and for task-file disks its track) has been healed.
    bool lba_healed(uint32_t lba);
    bool track_healed(uint32_t cylinder, uint32_t head);

    // A new ESDI disk as it left the factory: the slots of the manufacturer's defects flagged bad.
    struct Defect {
        uint32_t cylinder, head, slot;  // slot from 1
    };
    void factory_format(std::span<const Defect> mfr_list);

  private:
    void check();
    void put(DiskSideKind kind, uint64_t key, std::span<const uint8_t> bytes);
    void erase(DiskSideKind kind, uint64_t key);
    uint64_t track_key(uint32_t cylinder, uint32_t head) const {
        return uint64_t(cylinder) * geometry_.heads + head;
    }

    SideDiskGeometry geometry_;
    SideRecord side_;
};

// The geometry a side record keeps, or nothing when the image has none (or it is damaged: `error`).
std::optional<SideDiskGeometry> side_disk_geometry(SideRecord& side);

// `pcsim disk show`: what an image's side record holds, as lines of text. Throws MachineError for
// a damaged record.
std::vector<std::string> describe_disk_side(const std::string& image_path);

}  // namespace pcsim::storage
