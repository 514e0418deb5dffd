#pragma once
// The machine's hard disks, their SCSI adapters and the task-file controller, made from the
// profile (disk_spec.hpp), and the list of BIOS drives the fixed-disk BIOS serves.

#include <functional>
#include <memory>
#include <vector>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_medium.hpp"
#include "platform/devices/disk_spec.hpp"
#include "platform/devices/mca_esdi_disk.hpp"
#include "platform/devices/scsi_adapter.hpp"
#include "platform/devices/scsi_disk.hpp"
#include "platform/devices/scsi_tape.hpp"
#include "platform/devices/task_file.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

inline constexpr int kMaxDisks = 8;
inline constexpr int kMaxScsiAdapters = 4;

struct [[gnu::packed]] DiskStates {
    TaskFileState task_file;
    ScsiAdapterState adapter[kMaxScsiAdapters];
    DiskFaultCounters counters;
    ScsiTapeState tapes[kMaxScsiTapes];  // by [[scsi_tape]] section
};

// A drive of the fixed-disk BIOS.
struct BiosDrive {
    const DiskSpec* spec = nullptr;
    ScsiDisk* scsi = nullptr;     // an adapter's disk, reached inside the adapter
    McaEsdiDisk* esdi = nullptr;  // an MCA ESDI adapter's disk, reached by RBA
    int unit = -1;                // a task-file disk, reached through the controller's ports
    Fdpt fdpt;                    // the BIOS's table of the drive (vectors 41h, 46h) and its C/H/S
    uint8_t cmos_type = 0;
};

// Holds the disk models; answers no port itself (the adapters and the controller claim theirs).
class DiskSet : public Device {
  public:
    const char* name() const override { return "hard disks"; }
    const DiskConfig& config() const { return config_; }
    const std::vector<BiosDrive>& bios_drives() const { return bios_; }
    TaskFileController* task_file() const { return task_file_; }
    const std::vector<ScsiAdapter*>& adapters() const { return adapters_; }
    const std::vector<std::unique_ptr<ScsiTape>>& tapes() const { return tapes_; }
    // The faults of `bios AH[.AL]` on a BIOS drive's disk.
    const std::vector<DiskFault>& faults() const { return faults_; }
    DiskFaultCounters& counters() { return *counters_; }

  private:
    friend void install_scsi_tapes(
        Machine&, DiskSet&, DiskStates*, TapeFaultCounters*,
        const std::function<std::unique_ptr<TapeMedium>(size_t, const ScsiTapeSpec&)>&);
    friend DiskSet* install_disks(Machine&, DiskStates*,
                                  const std::function<std::unique_ptr<DiskMedium>(size_t, const DiskSpec&)>&);
    DiskConfig config_;
    std::vector<std::unique_ptr<ScsiDisk>> scsi_disks_;
    std::vector<std::unique_ptr<McaEsdiDisk>> esdi_disks_;
    std::vector<std::unique_ptr<ScsiTape>> tapes_;
    std::vector<ScsiAdapter*> adapters_;
    TaskFileController* task_file_ = nullptr;
    std::vector<BiosDrive> bios_;
    std::vector<DiskFault> faults_;
    DiskFaultCounters* counters_ = nullptr;
};

// Makes the disks of the profile; `media(i, d)` gives the medium of the i-th [[disk]] (the record DOS
// shares, so DOS and the disk models see each other's writes).
DiskSet* install_disks(Machine& m, DiskStates* states,
                       const std::function<std::unique_ptr<DiskMedium>(size_t, const DiskSpec&)>& media);

// Makes the [[scsi_tape]] targets on the disks' adapters, each with its [[faults.tape]] (counted in
// `fault_counters`); `media(i, t)` gives the i-th tape's cartridge. A fault naming no tape (but
// the floppy tape's) is refused.
void install_scsi_tapes(Machine& m, DiskSet& disks, DiskStates* states, TapeFaultCounters* fault_counters,
                        const std::function<std::unique_ptr<TapeMedium>(size_t, const ScsiTapeSpec&)>& media);

// The disks' images' sizes in blocks, for the profile check (-1 for a missing image).
int64_t disk_image_blocks(const std::string& path);

}  // namespace pcsim
