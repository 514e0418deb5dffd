#pragma once
// The maker's EISA SCSI host adapter: a bus master with up to seven targets, reached through its
// slot ports (slot z at z000h + offset):
//
//   C89h  r/w  interrupt enable, bit 0 (01h at power-on): the adapter drives its line only while set
//   C8Ah  r/w  semaphore: 01h takes it (reads back exactly 01h), 03h while another holds it, 00h
//              frees it; the adapter frees it at the doorbell
//   C8Bh  r/w  bit 2 set while a command runs (the reply is not ready)
//   C8Dh  w    doorbell: 80h starts the command in the outgoing mailbox
//   C8Eh  r/w  a latch
//   C8Fh  r/w  bit 7 command complete; the host's 80h acknowledges it and drops the line
//   C90h-C97h  outgoing mailbox: tag, command, parameter word, 32-bit physical address
//   C98h-C9Fh  incoming mailbox: tag, -, status word, reply bytes 4-7
//
// Commands: 41h configuration (parameter 1 configured IDs, 2 interrupt index, 3 access mode; reply
// word at C9Ch), 02h device table (14 bytes by DMA to the address), 01h a command block at the
// address (byte 0 bits 3-5 the target, byte 1 the CDB's length, bytes 2-5 the transfer length,
// bytes 6-9 the data's physical address, the CDB from byte 18; status word adapter << 8 | SCSI),
// 42h firmware version (reply bytes 4 and 5).

#include <array>
#include <vector>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_spec.hpp"
#include "platform/devices/scsi_target.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

struct [[gnu::packed]] ScsiAdapterState {
    uint8_t enable;     // C89h
    uint8_t semaphore;  // 0 free, 1 held
    uint8_t sem_read;   // what C8Ah reads
    uint8_t c8b;
    uint8_t c8e;
    uint8_t c8f;
    uint8_t line;     // the interrupt line is driven high
    uint8_t pending;  // a command runs until done_at
    uint8_t out[8];   // C90h-C97h
    uint8_t in[8];    // C98h-C9Fh
    uint64_t done_at;
    ScsiSense sense[7];  // per target
};
static_assert(sizeof(ScsiAdapterState) == 32 + 7 * 16);

inline constexpr uint16_t kScsiAdapterProduct = 0x2110;

class ScsiAdapter : public Device {
  public:
    ScsiAdapter(Machine& m, ScsiAdapterState* s, const ScsiAdapterSpec& spec, std::vector<DiskFault> faults,
                DiskFaultCounters& counters);
    const char* name() const override { return "SCSI host adapter"; }

    // A target on SCSI ID 0-6; the adapter does not own it.
    void attach(int id, ScsiTarget* target) { targets_[size_t(id)] = target; }
    ScsiTarget* target(int id) const { return targets_[size_t(id)]; }
    const ScsiAdapterSpec& spec() const { return spec_; }
    void claim_ports(Machine& m);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override;
    void on_event(uint64_t time_ns) override;
    void power_on() override;

  private:
    void doorbell();
    void complete();
    void run_command();
    void run_block(uint32_t address, uint16_t length);
    uint32_t mailbox_address() const;
    void set_status(uint16_t status);
    void update_line();
    const DiskFault* fault(FaultEffect effect);

    Machine& m_;
    ScsiAdapterState* s_;
    ScsiAdapterSpec spec_;
    std::array<ScsiTarget*, 7> targets_{};
    std::vector<DiskFault> faults_;
    DiskFaultCounters& counters_;
};

}  // namespace pcsim
