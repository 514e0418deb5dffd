#pragma once
// The blocks of a disk's medium as the disk models reach them, and what its side record keeps
// beyond them. The medium itself (the image, the record DOS shares, the side record) is the
// storage layer's; the runtime hands each disk its medium.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pcsim {

inline constexpr uint8_t kIdSlotGood = 0x00;
inline constexpr uint8_t kIdSlotBad = 0x80;

// One slot of a track: its flag and the ID written in it.
struct DiskIdSlot {
    uint8_t flag = kIdSlotGood;
    uint16_t cylinder = 0;
    uint8_t head = 0;
    uint8_t sector = 0;
};

class DiskMedium {
  public:
    virtual ~DiskMedium() = default;
    virtual bool present() const = 0;
    // Whole 512-byte blocks from `lba`; false when the image cannot give or take them.
    virtual bool read(uint32_t lba, std::span<uint8_t> out) = 0;
    virtual bool write(uint32_t lba, std::span<const uint8_t> in) = 0;

    // The track's slots, slot 1 first; empty for a medium without tracks of its own.
    virtual std::vector<DiskIdSlot> id_table(uint32_t cylinder, uint32_t head) {
        (void)cylinder, (void)head;
        return {};
    }
    // The 512 bytes of an ID that has no block in the image (the spare's).
    virtual bool read_kept(uint32_t cylinder, uint32_t head, uint8_t id, std::span<uint8_t> out) {
        (void)cylinder, (void)head, (void)id, (void)out;
        return false;
    }
    virtual bool write_kept(uint32_t cylinder, uint32_t head, uint8_t id, std::span<const uint8_t> in) {
        (void)cylinder, (void)head, (void)id, (void)in;
        return false;
    }
    // Places whose faults a reassign or a format healed.
    virtual bool lba_healed(uint32_t lba) {
        (void)lba;
        return false;
    }
    virtual bool track_healed(uint32_t cylinder, uint32_t head) {
        (void)cylinder, (void)head;
        return false;
    }
    // A format's writes: the track's new slots, and its (or the whole disk's, or a block's) faults
    // healed; a SCSI disk's grown defect list. False when the medium keeps no side record.
    virtual bool set_id_table(uint32_t cylinder, uint32_t head, std::span<const DiskIdSlot> slots) {
        (void)cylinder, (void)head, (void)slots;
        return false;
    }
    virtual bool heal_track(uint32_t cylinder, uint32_t head) {
        (void)cylinder, (void)head;
        return false;
    }
    virtual bool heal_lba(uint32_t lba) {
        (void)lba;
        return false;
    }
    virtual bool heal_disk() { return false; }
    virtual std::vector<uint32_t> grown_list() { return {}; }
    // An MCA ESDI disk's secondary defect map, as a format unit last wrote it.
    virtual std::optional<std::vector<uint32_t>> secondary_map() { return std::nullopt; }
    virtual bool set_secondary_map(std::span<const uint32_t> rbas) {
        (void)rbas;
        return false;
    }
    virtual bool set_grown_list(std::span<const uint32_t> lbas) {
        (void)lbas;
        return false;
    }
};

}  // namespace pcsim
