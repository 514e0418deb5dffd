#pragma once
// The AT task-file disk controller at 1F0h-1F7h and 3F6h, IRQ 14 (edge):
//
//   1F0h  data, 16 bits (FFFFh while DRQ is clear)     1F1h  error / write precompensation
//   1F2h  sector count (0 = 256)    1F3h  sector    1F4h-1F5h  cylinder    1F6h  drive/head
//   1F7h  status (a read ends the interrupt request) / command     3F6h  control: bit 2 reset
//
// Commands: 10h recalibrate; 20h/21h read, 30h/31h write, 40h/41h verify (several sectors, DRQ
// and an interrupt per sector, crossing heads and cylinders by the 91h geometry, no internal
// retries, the task file left at a failing sector); 70h seek; 90h diagnostic (error register =
// its code); 91h set the logical geometry (heads = (1F6h AND 0Fh) + 1, sectors = 1F2h); ECh
// identify; 50h format track (DRQ, then 256 words of flag and sector number pairs: the first 1F2h
// become the track's slots in the side record, its sectors cleared and its faults healed; ABRT
// unless the 91h geometry is the native one, on the ESDI board with the spare counted); the ESDI
// board's A0h (its defect header and manufacturer's list, 256, 512 or 1024 words as 1F6h bits 5-6
// then show) and E0h (configuration register 1F5h into 1F4h-1F5h: 31h cylinders + 9, 33h heads,
// 34h raw track bytes, 35h raw sector bytes, 36h sectors + 1); any other: ABRT.
// A logical C/H/S is an LBA by the 91h geometry, a native C/H/S by the drive's own, whose track's ID
// table (the medium's side record) gives the slot holding that ID; while the 91h geometry is the
// native one the sector number is the ID itself, so ID 0 reaches the ESDI board's spare. An ID no
// slot holds is not found; a slot flagged 80h answers BBK; a manufacturer's defect in an unflagged
// slot is an uncorrectable error.
//
// Personalities: the plain AT controller (A0h aborted), the WDC ESDI board, and the SCSI adapter's
// AT emulation over its first two disks (91h default 16 x 63).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_medium.hpp"
#include "platform/devices/disk_spec.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

enum class TaskFilePersonality : uint8_t { at = 0, esdi = 1, adapter = 2 };

struct [[gnu::packed]] TaskFileState {
    uint8_t error;
    uint8_t precomp;
    uint8_t count;
    uint8_t sector;
    uint8_t cyl_lo;
    uint8_t cyl_hi;
    uint8_t drive_head;
    uint8_t status;
    uint8_t command;
    uint8_t control;
    uint8_t irq_pending;
    uint8_t direction;  // 0 none, 1 data to the host, 2 data from the host
    uint16_t word;      // next word of the buffer
    uint16_t words;     // words in the buffer
    uint16_t left;      // sectors still to move after the buffered one
    uint16_t done;      // sectors moved by the command
    uint8_t geo_heads[2];
    uint8_t geo_sectors[2];
    uint8_t reserved[4];
    uint8_t buffer[512];
};
static_assert(sizeof(TaskFileState) == 28 + 512);

struct TaskFileUnit {
    uint16_t cylinders = 0;  // native geometry
    uint8_t heads = 0;
    uint8_t sectors = 0;
    uint64_t blocks = 0;
    uint8_t default_heads = 0;  // the logical geometry at power-on
    uint8_t default_sectors = 0;
    std::function<bool(uint32_t lba, std::span<uint8_t> out)> read;
    std::function<bool(uint32_t lba, std::span<const uint8_t> in)> write;
    std::vector<DiskFault> faults;
    std::vector<DefectPlace> mfr_list;
    std::array<uint16_t, 3> a0_header{};
    uint32_t raw_sector_bytes = 571;
    uint32_t raw_track_bytes = 10416;
    uint16_t a0_words = 256;
    bool spare = false;  // the ESDI board's: a slot more than sectors per track, holding ID 0
    // The medium's ID tables and kept sectors (a task-file disk's own); null behind the adapter,
    // whose disks are reached by LBA alone.
    std::shared_ptr<DiskMedium> medium;
};

class TaskFileController : public Device {
  public:
    TaskFileController(Machine& m, TaskFileState* s, TaskFilePersonality p, DiskFaultCounters& counters);
    const char* name() const override { return "task-file disk controller"; }
    void attach(int unit, TaskFileUnit u) { units_[size_t(unit)] = std::move(u); }
    bool has_unit(int unit) const { return units_[size_t(unit)].blocks != 0; }
    void claim_ports(Machine& m);

    int io_width(uint16_t port) const override { return port == 0x1F0 ? 2 : 1; }
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint16_t in16(uint16_t port) override;
    void out16(uint16_t port, uint16_t v) override;
    void power_on() override;
    // Commands, and data moving either way, are the disk's work; status reads are polls.
    bool shows_progress(uint16_t port, bool write) const override { return write || port == 0x1F0; }

  private:
    int unit() const { return (s_->drive_head >> 4) & 1; }
    TaskFileUnit* selected();
    void command(uint8_t c);
    void finish(uint8_t status, uint8_t error = 0, bool irq = true);
    void interrupt(bool irq = true);
    // Where the task file's address lands: the image block (-1 for an ID the image has no block
    // for), the native track, ID and slot, or the error that ends the command there.
    struct Target {
        int64_t lba = -1;
        uint32_t cylinder = 0, head = 0;
        uint8_t id = 0;
        uint32_t slot = 0;  // from 1; 0 behind the adapter
        uint8_t error = 0;  // IDNF or BBK
    };
    Target locate(const TaskFileUnit& u) const;
    int64_t native_block(const TaskFileUnit& u) const;
    void advance();
    bool transfer_sector(bool to_host);  // loads or stores the buffer; false: an error ended the command
    const DiskFault* fault_here(const TaskFileUnit& u, const Target& t, uint8_t op);
    bool factory_defect(const TaskFileUnit& u, const Target& t) const;
    const DiskFault* command_fault(const TaskFileUnit& u, FaultEffect effect);
    // True when no interrupt is to come for the command's sector_index-th sector (from 1).
    bool quiet_irq(const TaskFileUnit& u, uint32_t sector_index);
    void identify(const TaskFileUnit& u);
    // The A0h reply's bytes (a0_words words) and the chunk of it for the buffer.
    std::vector<uint8_t> defect_words(const TaskFileUnit& u) const;
    void load_defect_chunk(const TaskFileUnit& u, uint32_t chunk);
    bool native_geometry(const TaskFileUnit& u) const;
    void format_track(TaskFileUnit& u);
    uint16_t config_register(const TaskFileUnit& u, uint8_t reg);
    const DiskFault* a0_fault(const TaskFileUnit& u, uint32_t head);

    Machine& m_;
    TaskFileState* s_;
    TaskFilePersonality personality_;
    DiskFaultCounters& counters_;
    std::array<TaskFileUnit, 2> units_;
};

}  // namespace pcsim
