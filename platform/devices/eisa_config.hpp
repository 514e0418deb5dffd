#pragma once
// The EISA configuration memory: per slot an ordered list of 320-byte function blocks, read by
// programs through INT 15h AX=D8xxh. It has no ports of its own. Battery-backed like CMOS: made once
// with the machine from the profile, kept across runs, resets and power cuts.
//
// Function block layout (the bytes programs read; the rest is zero):
//   00h-03h  the board's compressed EISA identifier
//   08h-21h  the selections (26 bytes)
//   22h      function information byte; bit 2: IRQ entries present
//   B2h-BFh  seven 2-byte IRQ entries: first byte bits 0-3 the IRQ, bit 7 another entry follows;
//            second byte 0
//
// Profile:
//   [post]
//   eisa = [ { slot = 0, id = "KES0109" }, { slot = 0x12, irq = [15] } ]
//     one function block each; a slot's functions are its entries in order. Keys: slot (0-63),
//     id (optional), selections (up to 26 bytes, optional), irq (up to 7 IRQs 0-15, optional).
//   [[faults.eisa_read]]
//   slot = 0x12
//   function = 0      # optional: every function of the slot
//   status = 0x87     # 80h-87h, answered with CF set; with 87h the block is still copied
//   [faults]
//   eisa_write_fail_after = 3   # the slot writes of a run or boot after the third answer 84h

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/devices/eisa_config_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

namespace eisa_config {
inline constexpr size_t kIdOffset = 0x00;
inline constexpr size_t kSelectionsOffset = 0x08;
inline constexpr size_t kSelectionsSize = 26;
inline constexpr size_t kFunctionInfoOffset = 0x22;
inline constexpr uint8_t kFunctionInfoIrq = 0x04;
inline constexpr size_t kIrqOffset = 0xB2;
inline constexpr size_t kIrqEntries = 7;
inline constexpr uint8_t kIrqMore = 0x80;

// Read statuses (INT 15h AH on return, CF set unless kOk).
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kInvalidSlot = 0x80;
inline constexpr uint8_t kInvalidFunction = 0x81;
inline constexpr uint8_t kEmptySlot = 0x83;
inline constexpr uint8_t kCopiedWithStatus = 0x87;  // a planted status that still copies the block
// Write statuses.
inline constexpr uint8_t kWriteFailed = 0x84;
inline constexpr uint8_t kStoreFull = 0x85;  // past slot 63 or beyond the store's blocks
}  // namespace eisa_config

using EisaBlock = std::span<uint8_t, eisa_config::kBlockSize>;
using ConstEisaBlock = std::span<const uint8_t, eisa_config::kBlockSize>;

class EisaConfig : public Device {
  public:
    EisaConfig(const Machine& m, EisaConfigState* s);
    const char* name() const override { return "EISA configuration memory"; }
    void power_on() override;
    void begin_run() override { s_->writes_this_run = 0; }

    int function_count(int slot) const { return s_->functions[slot]; }
    ConstEisaBlock block(int slot, int function) const;
    uint16_t last_clear() const { return s_->last_clear; }

    struct ReadResult {
        uint8_t status;  // kOk, or the INT 15h status (with CF set)
        bool copied;     // whether `out` holds the block
    };
    // Copies function `function` of `slot` into `out` as INT 15h D801h does, with its status, a
    // planted one among them (with 87h the block is still copied).
    ReadResult read(unsigned slot, unsigned function, EisaBlock out) const;

    // Empties every slot; `word` is kept as the word of the last clear, the next slot is 0.
    void clear(uint16_t word);
    // Replaces the slot's function blocks by `bytes`, 320 to a block, the last padded with zeros;
    // false (nothing changed) when the store's 128 blocks would not hold them.
    bool store_slot(int slot, std::span<const uint8_t> bytes);
    // Writes `bytes` as the next slot's function blocks and moves on to the slot after it (no bytes:
    // the slot stays empty). kOk, kStoreFull (nothing written) or a planted kWriteFailed.
    uint8_t write_next_slot(std::span<const uint8_t> bytes);

    EisaConfigState& state() { return *s_; }

  private:
    struct PlantedStatus {
        int slot;
        std::optional<int> function;
        uint8_t status;
    };
    struct Entry {
        int slot;
        std::vector<uint8_t> block;
    };
    size_t first_block(int slot) const;

    EisaConfigState* s_;
    std::vector<Entry> power_on_entries_;
    std::vector<PlantedStatus> planted_;
    std::optional<uint32_t> write_fail_after_;
};

}  // namespace pcsim
