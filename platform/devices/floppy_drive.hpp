#pragma once
// A diskette drive on the diskette controller, of a CMOS type (1 360 KB, 2 1.2 MB, 3 720 KB,
// 4 1.44 MB). The head moves between cylinder 0 and 41 (360 KB) or 83; TRACK 0 shows at cylinder
// 0 only. The medium turns at 300 rpm (1.2 MB drive: 360) and gives an index per turn while the
// motor runs on a medium the drive can turn. Rates: 1.44 MB drive HD 500 and DD 250 kbps; 1.2 MB
// drive HD 500 and 360 KB media at 300 on even physical cylinders (double step); 720 KB and
// 360 KB drives 250. Write protect follows the medium's tab (clear with the drive empty). The
// change line is set by every media event and cleared by a step pulse with a medium in; the
// 360 KB drive has none.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/diskette_faults.hpp"
#include "platform/devices/fdc_unit.hpp"

namespace pcsim {

struct [[gnu::packed]] FloppyDriveState {
    uint8_t cylinder;     // the head's physical cylinder
    uint8_t change_line;  // 1: a media event since the last step with a medium in
    uint8_t reserved[2];
    uint32_t seen_events;  // the medium's event count the line last followed
};
static_assert(sizeof(FloppyDriveState) == 8);

// The medium in a drive, as the storage layer keeps it.
class DisketteMedium {
  public:
    enum class Kind : uint8_t { none, image, unreadable };
    virtual ~DisketteMedium() = default;
    virtual Kind kind() = 0;
    virtual bool write_protected() = 0;
    // Counts media events (insert, eject, tab changes).
    virtual uint32_t events() = 0;
    // The image's geometry: cylinders and sectors per track (two heads, 512-byte sectors).
    virtual uint16_t cylinders() = 0;
    virtual uint16_t sectors_per_track() = 0;
    virtual bool read(uint32_t lba, std::span<uint8_t> out) = 0;
    virtual bool write(uint32_t lba, std::span<const uint8_t> in) = 0;
    // A track not laid out as the plain image is (its side record); nullopt: the plain layout.
    struct Track {
        bool formatted = false;
        FdcRate rate = kRate500;
        std::vector<FdcId> ids;
        uint8_t filler = 0;
    };
    virtual std::optional<Track> track(int /*cylinder*/, int /*head*/) { return std::nullopt; }
    // Recording a track drops the sectors kept for it.
    virtual void set_track(int /*cylinder*/, int /*head*/, const std::optional<Track>& /*t*/) {}
    // The data of a sector whose ID has no place in the plain image, as kept beside it; nullopt:
    // none kept (the sector holds its track's filler).
    virtual std::optional<std::vector<uint8_t>> sector(int /*cylinder*/, int /*head*/, const FdcId& /*id*/) {
        return std::nullopt;
    }
    // Keeps such a sector's data; empty drops it. False: it could not be kept.
    virtual bool set_sector(int /*cylinder*/, int /*head*/, const FdcId& /*id*/,
                            std::span<const uint8_t> /*d*/) {
        return false;
    }
    // The medium's own faults (its side record), in the words of [[faults.diskette]].
    struct Fault {
        std::string text;
        uint32_t left = 0;  // operations it may still fail; 0 with `healed` clear: every one
        bool healed = false;
    };
    // Valid until the next call of faults() or count_fault().
    virtual const std::vector<Fault>& faults() {
        static const std::vector<Fault> kNone;
        return kNone;
    }
    virtual void count_fault(size_t /*n*/) {}
};

// The drive types of CMOS register 10h.
enum DisketteType : uint8_t { kNoDiskette = 0, k360K = 1, k1200K = 2, k720K = 3, k1440K = 4 };

// The faults a drive answers to: those of its unit.
struct Faulted {
    DisketteFaults* faults = nullptr;
    int unit = 0;
};

class FloppyDrive : public FdcUnit {
  public:
    FloppyDrive(DisketteType type, FloppyDriveState* s, std::unique_ptr<DisketteMedium> medium,
                Faulted f = {})
        : type_(type), s_(s), medium_(std::move(medium)), faulted_(f) {}

    DisketteType type() const { return type_; }
    uint8_t cylinder() const { return s_->cylinder; }

    void power_on() override;
    void step(bool outward) override;
    bool track0() override { return s_->cylinder == 0; }
    bool write_protected() override;
    bool two_sided() override { return true; }
    bool change_line() override;
    uint64_t turn_ns() override;
    std::vector<FdcId> track_ids(int head, FdcRate rate) override;
    FdcData read(int head, FdcRate rate, const FdcId& id, std::span<uint8_t> out) override;
    FdcData write(int head, FdcRate rate, const FdcId& id, std::span<const uint8_t> in) override;
    FdcData format(int head, FdcRate rate, const std::vector<FdcId>& ids, uint8_t filler) override;
    bool settle() override;

    // How this drive reads the medium in it: the rate, the logical cylinder under the head
    // (-1: none there) and whether it reads anything at all.
    struct Reading {
        bool readable = false;
        FdcRate rate = kRate250;
        int cylinder = -1;
    };
    Reading reading();

  private:
    void follow_media_events();
    const DisketteFault* fault(DisketteWhere where, DisketteEffect effect, uint8_t op, int c = -1, int h = -1,
                               int r = -1);
    // Whether any fault is planted for the machine or kept by the medium: without one, no place on
    // the medium can fault, and the per-sector look-ups are passed over.
    bool any_faults();
    // Where the data of sector `id` on the track under `head` lies: the image's block, or beside
    // the image for an ID the plain layout has no place for.
    struct Place {
        bool found = false;
        int64_t lba = -1;  // -1 with `found`: kept beside the image
        int cylinder = -1;
        uint8_t filler = 0;
    };
    Place place_of(int head, FdcRate rate, const FdcId& id);

    DisketteType type_;
    FloppyDriveState* s_;
    std::unique_ptr<DisketteMedium> medium_;
    Faulted faulted_;
    DisketteFault medium_hit_;  // the medium fault fault() last found
    // Sectors written one after another in a command, written to the medium as one run at its end.
    std::vector<uint8_t> pending_;
    uint32_t pending_lba_ = 0;
};

}  // namespace pcsim
