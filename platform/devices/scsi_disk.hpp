#pragma once
// A SCSI direct-access disk: 512-byte blocks 0 to last_lba of an image (a raw sparse file of the
// blocks in order). Commands: TEST UNIT READY, REZERO UNIT, REQUEST SENSE, INQUIRY, SEND
// DIAGNOSTIC, READ CAPACITY, READ(10), WRITE(10), SEEK(10), VERIFY(10), READ DEFECT DATA (the
// P-list and the grown list as bytes-from-index descriptors), FORMAT UNIT (every block cleared, the disk's
// faults healed; FmtData's listed blocks join the grown list, which CmpLst empties first) and REASSIGN BLOCKS
// (each block joins the grown list and its faults heal; its data stays); others end in CHECK CONDITION with
// ILLEGAL REQUEST, invalid command operation code. The grown list and the healed places are the medium's side
// record.

#include <memory>
#include <vector>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_medium.hpp"
#include "platform/devices/disk_spec.hpp"
#include "platform/devices/scsi_target.hpp"

namespace pcsim {

class ScsiDisk : public ScsiTarget {
  public:
    // `sense` and `counters` live in the shared state; `faults` are this disk's own.
    ScsiDisk(const DiskSpec& spec, std::unique_ptr<DiskMedium> medium, ScsiSense& sense,
             std::vector<DiskFault> faults, DiskFaultCounters& counters);

    uint8_t peripheral_type() const override { return kScsiTypeDisk; }
    ScsiTransfer transfer_of(std::span<const uint8_t> cdb) const override;
    uint8_t execute(std::span<const uint8_t> cdb, std::span<uint8_t> data) override;

    uint8_t take_adapter_status() override {
        uint8_t s = adapter_status_;
        adapter_status_ = 0;
        return s;
    }
    uint32_t last_lba() const { return last_lba_; }
    // Block access for the disk BIOS (no command, no sense): false when the blocks are outside.
    bool read_blocks(uint32_t lba, std::span<uint8_t> out);
    bool write_blocks(uint32_t lba, std::span<const uint8_t> in);
    // The first fault of `op` on the blocks [lba, lba + count), counted.
    const DiskFault* media_fault(uint8_t op, uint32_t lba, uint32_t count, uint32_t* at);
    const std::vector<DiskFault>& faults() const { return faults_; }
    DiskFaultCounters& counters() { return counters_; }

  private:
    uint8_t rw(std::span<const uint8_t> cdb, std::span<uint8_t> data, uint8_t op);
    uint8_t read_defects(std::span<const uint8_t> cdb, std::span<uint8_t> data);
    uint8_t format_unit(std::span<const uint8_t> cdb, std::span<const uint8_t> data);
    uint8_t reassign_blocks(std::span<const uint8_t> data);
    const DiskFault* command_fault(uint8_t opcode);

    uint32_t last_lba_;
    uint8_t adapter_status_ = 0;
    uint32_t raw_sector_bytes_;
    std::vector<DefectPlace> p_list_;
    std::unique_ptr<DiskMedium> dev_;
    ScsiSense& sense_;
    std::vector<DiskFault> faults_;
    DiskFaultCounters& counters_;
};

}  // namespace pcsim
