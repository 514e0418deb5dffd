#pragma once
// A SCSI sequential-access device (type 01h), a quarter-inch streaming tape, on an adapter's target:
//
//   [[scsi_tape]]
//   name = "st0"
//   slot = 1            # the adapter's slot
//   target = 2          # an ID no [[disk]] holds
//   model = "5525ES"    # INQUIRY bytes 16-21
//   revision = 0x01     # INQUIRY byte 5
//   firmware = "A1.03   "  # INQUIRY bytes 28 on (up to 12 bytes)
//   image = "st0.tap"   # the cartridge's image, relative to the machine directory
//   medium_type = 0x06  # the cartridge 'pcsim new' makes when the image is missing: 04h, 06h, 08h
//
// Commands (6-byte, fixed blocks): TEST UNIT READY, REWIND, REQUEST SENSE (extended: FM, EOM, ILI
// in byte 2; live bits in bytes 8 and 9), READ, WRITE, WRITE FILEMARKS, SPACE, INQUIRY, VERIFY,
// MODE SELECT and MODE SENSE (12 bytes), ERASE, LOAD/UNLOAD. Each command executed is recorded in
// the trace as a note: port kTapeTracePort | slot << 4 | target, value opcode << 24 | CDB bytes 2-4.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/scsi_target.hpp"
#include "platform/devices/tape_faults.hpp"
#include "platform/devices/tape_medium.hpp"

namespace pcsim {

class Machine;
class Profile;

inline constexpr int kMaxScsiTapes = 7;
inline constexpr uint16_t kTapeTracePort = 0x5000;

// Sense byte 2 flags, byte 8 and byte 9 live bits.
namespace tape_sense {
inline constexpr uint8_t kFilemark = 0x80;
inline constexpr uint8_t kEom = 0x40;
inline constexpr uint8_t kIli = 0x20;
inline constexpr uint8_t kNoCartridge = 0x40;
inline constexpr uint8_t kProtected = 0x10;
inline constexpr uint8_t kPhysicalEnd = 0x08;
inline constexpr uint8_t kUnrecoverable = 0x04;
inline constexpr uint8_t kNotLocated = 0x02;
inline constexpr uint8_t kNoData = 0x20;
inline constexpr uint8_t kPhysicalBeginning = 0x08;
}  // namespace tape_sense

struct ScsiTapeSpec {
    std::string name;
    int slot = 0;
    int target = 0;
    std::string model = "5525ES";
    uint8_t revision = 0x01;
    std::string firmware = "A1.03";
    std::string image;
    uint8_t medium_type = 0x06;
};

// Reads the [[scsi_tape]] sections; throws MachineError naming the key for a bad one. `disk_targets`
// holds (slot, target) of each SCSI disk and `adapter_slots` the adapters' slots.
std::vector<ScsiTapeSpec> read_scsi_tapes(const Profile& profile,
                                          const std::vector<std::pair<int, int>>& disk_targets,
                                          const std::vector<int>& adapter_slots);

struct [[gnu::packed]] ScsiTapeState {
    uint32_t position;      // the next record
    uint32_t block_length;  // as MODE SELECT set it
    uint32_t changes_seen;  // the medium's change count last seen
    uint32_t info;          // the pending sense's information bytes
    uint64_t busy_until;    // loading: BUSY until then
    uint8_t density;        // as MODE SELECT set it (0: the cartridge's own)
    uint8_t buffered;
    uint8_t key;    // pending sense key
    uint8_t flags;  // pending byte 2 flags
    uint8_t pending;
    uint8_t initialised;
    uint8_t live8;  // the pending sense's extra byte 8 and 9 bits
    uint8_t live9;
    uint8_t fault_sense;  // 1 + the index of the planted fault whose counters the sense shows
    uint8_t reserved[3];
    uint32_t side_serial;  // the image's side record, bumped by each write
};
static_assert(sizeof(ScsiTapeState) == 40);
static_assert(offsetof(ScsiTapeState, live8) == 30);
static_assert(offsetof(ScsiTapeState, side_serial) == 36);

// The shared serial number of the tape's image (aligned: the state's tapes start 4-aligned).
inline uint32_t* tape_side_serial(ScsiTapeState& s) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&s) + offsetof(ScsiTapeState, side_serial));
}

class ScsiTape : public ScsiTarget {
  public:
    ScsiTape(Machine& m, const ScsiTapeSpec& spec, std::unique_ptr<TapeMedium> medium, ScsiTapeState& state,
             std::vector<TapeFault> faults = {}, TapeFaultCounters* counters = nullptr);

    uint8_t peripheral_type() const override { return kScsiTypeTape; }
    ScsiTransfer transfer_of(std::span<const uint8_t> cdb) const override;
    uint8_t execute(std::span<const uint8_t> cdb, std::span<uint8_t> data) override;
    uint8_t take_adapter_status() override;
    uint64_t duration_ns(std::span<const uint8_t> cdb) const override;

    const ScsiTapeSpec& spec() const { return spec_; }
    // Bytes per second while streaming.
    uint32_t rate() const;

  private:
    // The planted fault acting on this command, counted; null when none.
    const TapeFault* fault_for(uint8_t opcode);
    // The status a planted fault gives the command; nullopt when it runs as usual.
    std::optional<uint8_t> apply_fault(const TapeFault& f);
    uint8_t check(uint8_t key, uint8_t flags = 0, uint32_t info = 0);
    // GOOD when a cartridge is in and ready for `opcode`; else the status to answer (sense set).
    uint8_t ready(uint8_t opcode);
    bool busy_for(const TapeFault& f) const;
    uint8_t request_sense(std::span<const uint8_t> cdb, std::span<uint8_t> data);
    void inquiry(std::span<uint8_t> data) const;
    void mode_sense(std::span<uint8_t> data);
    uint8_t mode_select(std::span<const uint8_t> data);
    uint8_t read_or_verify(uint32_t count, std::span<uint8_t> data, bool verify);
    uint8_t write(uint32_t count, std::span<const uint8_t> data);
    uint8_t space(uint8_t code, int32_t count);
    uint8_t density() const;
    uint64_t capacity_blocks() const;

    Machine& m_;
    ScsiTapeSpec spec_;
    std::unique_ptr<TapeMedium> medium_;
    ScsiTapeState& s_;
    std::vector<TapeFault> faults_;
    TapeFaultCounters* counters_;
    uint8_t adapter_status_ = 0;
};

}  // namespace pcsim
