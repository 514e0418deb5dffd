#pragma once
// A disk on the MCA ESDI adapter: blocks addressed by RBA (cylinder, head and sector of the disk's
// own geometry), a primary defect map from the profile, and a secondary map that a format unit
// writes into the medium's side record. The MCA ESDI BIOS (bios/int13_mca_esdi.cpp) drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_medium.hpp"
#include "platform/devices/disk_spec.hpp"

namespace pcsim {

namespace mca_esdi {
// Format-unit modifiers (INT 13h AH=1Ah CL).
inline constexpr uint8_t kIgnorePrimary = 0x01, kIgnoreSecondary = 0x02, kUpdateSecondary = 0x04,
                         kSurfaceAnalysis = 0x08, kProgress = 0x10;
// The periodic call's phases (INT 15h AH=0Fh AL).
inline constexpr uint8_t kPhaseAnalysed = 0x01, kPhaseFormatted = 0x02;
}  // namespace mca_esdi

class McaEsdiDisk {
  public:
    McaEsdiDisk(const DiskSpec& spec, std::shared_ptr<DiskMedium> medium, std::vector<DiskFault> faults,
                DiskFaultCounters& counters);

    const DiskSpec& spec() const { return spec_; }
    uint32_t blocks() const { return uint32_t(spec_.blocks()); }
    // The RBA of a place of the disk's geometry; nullopt outside it.
    std::optional<uint32_t> rba_of(uint32_t cylinder, uint32_t head, uint32_t sector) const;
    // 0 or the media fault's BIOS status for `op` on the block.
    uint8_t fault_status(uint8_t op, uint32_t rba);
    bool read(uint32_t rba, std::span<uint8_t> out) { return medium_->read(rba, out); }
    bool write(uint32_t rba, std::span<const uint8_t> in) { return medium_->write(rba, in); }
    // The planted command-complete status of a failing format unit, once per firing.
    const DiskFault* command_status_fault();
    // Byte 0 bit 4 of the device configuration: the profile says so and no format has written one.
    bool secondary_map_unreadable();

    // A format unit: the listed RBAs and the maps' as CL says, every cylinder cleared with the
    // progress call after each (false from it stops the format: returns false), the analysis's
    // faulty blocks added with 08h; every spared block healed; with 04h the secondary map written.
    bool format_unit(std::span<const uint32_t> listed, uint8_t modifiers,
                     const std::function<bool(uint8_t phase)>& progress);

  private:
    bool faulty(uint32_t rba);

    DiskSpec spec_;
    std::shared_ptr<DiskMedium> medium_;
    std::vector<DiskFault> faults_;
    DiskFaultCounters& counters_;
};

}  // namespace pcsim
