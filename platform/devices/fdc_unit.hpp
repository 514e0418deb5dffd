#pragma once
// What stands behind one of the diskette controller's four drive connectors: a diskette drive, a
// tape drive on the diskette cable, or nothing. The controller steps the head with pulses, reads
// the drive's lines (TRACK 0, write protect, two-sided, the change line, index) and reads, writes
// and formats the track under the head at a data rate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pcsim {

// Data-rate codes as the controller's rate register takes them.
enum FdcRate : uint8_t { kRate500 = 0, kRate300 = 1, kRate250 = 2, kRate1000 = 3 };
inline uint32_t rate_kbps(FdcRate r) {
    constexpr uint32_t kKbps[4] = {500, 300, 250, 1000};
    return kKbps[r & 3];
}

struct FdcId {
    uint8_t c, h, r, n;
    bool operator==(const FdcId&) const = default;
    // The bytes of the sector's data field: 128 << n.
    size_t bytes() const { return size_t(128) << (n & 7); }
};

enum class FdcData : uint8_t {
    ok,
    crc,         // data field CRC error (DE with DD)
    not_found,   // no such ID on the track (ND)
    unwritable,  // write-protected medium (NW)
    no_data,     // the sector is not there (ND)
    id_crc,      // the sector's ID field has a CRC error (DE without DD)
    no_id,       // the sector's ID cannot be read (MA)
    no_dam,      // the ID is there, its data address mark is not (MA with MD)
};

class FdcUnit {
  public:
    virtual ~FdcUnit() = default;
    virtual void power_on() {}
    // One step pulse: towards cylinder 0 when `outward`.
    virtual void step(bool outward) = 0;
    virtual bool track0() = 0;
    virtual bool write_protected() = 0;
    virtual bool two_sided() = 0;
    virtual bool change_line() = 0;
    // The time of one turn while the motor runs; 0 when no index pulses come (no medium, or one
    // the drive cannot turn).
    virtual uint64_t turn_ns() = 0;
    // The IDs of the track under `head`, as recorded, when it was recorded at `rate`; empty
    // when nothing on the track can be read at that rate.
    virtual std::vector<FdcId> track_ids(int head, FdcRate rate) = 0;
    // The data of the sector with ID `id` (id.bytes() of them) on the track under `head`.
    virtual FdcData read(int head, FdcRate rate, const FdcId& id, std::span<uint8_t> out) = 0;
    virtual FdcData write(int head, FdcRate rate, const FdcId& id, std::span<const uint8_t> in) = 0;
    // Records the track under `head` at `rate` with these IDs, each sector filled with `filler`.
    virtual FdcData format(int head, FdcRate rate, const std::vector<FdcId>& ids, uint8_t filler) = 0;
    // A unit that times the data commands itself (a tape, whose data pass as the tape moves): the
    // execution phase's length for these command bytes, kNever for one that never ends; nullopt:
    // the controller times it from the turn.
    virtual std::optional<uint64_t> execution_ns(std::span<const uint8_t> /*command*/, FdcRate /*rate*/) {
        return std::nullopt;
    }
    // The command's execution ends: sectors a unit held back reach the medium. False: they could not.
    virtual bool settle() { return true; }
};

}  // namespace pcsim
