#pragma once
// One SCSI target behind the host adapter: a disk, a tape. The adapter asks a target what a command
// block implies (direction and length of its data phase, how long it takes in machine time), hands
// it the data buffer and takes back the status byte. Sense data stays with the target until a
// REQUEST SENSE reads it.

#include <cstdint>
#include <span>

namespace pcsim {

enum class ScsiDirection : uint8_t { none = 0, to_host = 1, from_host = 2 };

struct ScsiTransfer {
    ScsiDirection direction = ScsiDirection::none;
    uint32_t length = 0;  // bytes of the data phase the command asks for
};

inline constexpr uint8_t kScsiGood = 0x00;
inline constexpr uint8_t kScsiCheckCondition = 0x02;
inline constexpr uint8_t kScsiBusy = 0x08;

inline constexpr uint8_t kScsiTypeDisk = 0x00;
inline constexpr uint8_t kScsiTypeTape = 0x01;

// Fixed-format sense data (response code 70h), held in the shared state.
struct [[gnu::packed]] ScsiSense {
    uint8_t valid;  // 1 while sense data waits for REQUEST SENSE
    uint8_t key;
    uint8_t asc;
    uint8_t ascq;
    uint32_t information;  // the failing block
    uint8_t info_valid;
    uint8_t reserved[7];
};
static_assert(sizeof(ScsiSense) == 16);

class ScsiTarget {
  public:
    virtual ~ScsiTarget() = default;
    // Device-table byte 1: the peripheral device type.
    virtual uint8_t peripheral_type() const = 0;
    virtual ScsiTransfer transfer_of(std::span<const uint8_t> cdb) const = 0;
    // Runs the command over `data` (the data phase, already cut to what the host offered); returns
    // the status byte. Data to the host is written into `data`.
    virtual uint8_t execute(std::span<const uint8_t> cdb, std::span<uint8_t> data) = 0;
    // Machine time the command takes; 0 completes it at the doorbell.
    virtual uint64_t duration_ns(std::span<const uint8_t> /*cdb*/) const { return 0; }
    // The adapter's status byte a planted fault gave the last command (0: none).
    virtual uint8_t take_adapter_status() { return 0; }
};

// The 18 bytes REQUEST SENSE returns for `sense` (all zero but the response code when none waits).
void scsi_sense_bytes(const ScsiSense& sense, std::span<uint8_t, 18> out);
// Sets CHECK CONDITION's sense and returns the status byte.
uint8_t scsi_check(ScsiSense& sense, uint8_t key, uint8_t asc, uint32_t information = 0,
                   bool info_valid = false);
uint32_t scsi_be32(std::span<const uint8_t> b, size_t at);
uint16_t scsi_be16(std::span<const uint8_t> b, size_t at);
void scsi_put_be32(std::span<uint8_t> b, size_t at, uint32_t v);
// Length of a command block by its group: 6, 10 or 12 bytes.
size_t scsi_cdb_length(uint8_t opcode);

}  // namespace pcsim
