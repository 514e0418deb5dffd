#pragma once
// The machine's hard disks and their adapters, as the profile gives them:
//
//   [[slot]]                      # the maker's SCSI host adapter
//   number = 1
//   board = "scsi"
//   id = "KES1021"
//   access_mode = 0               # mailbox 41h sub-function 3: 0 full SCSI, 1 AT (any 16-bit value)
//   irq = 11                      # 11, 10, 5 or 15
//   configured_ids = [0, 1]       # sub-function 1: at most two target IDs
//   at_emulation = true           # 1F0h-1F7h, 3F6h and IRQ 14 over its first two drives (default:
//                                 # the first adapter, unless task-file disks are there)
//   firmware = [1, 0]             # command 42h: major, minor
//
//   [[slot]]                      # the WDC ESDI board: id "WDC0002" or "WDC0001"
//   number = 3
//   board = "esdi"
//
//   [[disk]]
//   name = "hd0"
//   image = "hd0.img"             # relative to the machine directory
//   kind = "scsi"                 # scsi, tf (AT task file), tf_esdi (on the WDC board)
//   slot = 1                      # scsi: the adapter's slot and the SCSI ID
//   target = 0
//   last_lba = 41327              # default: the image's blocks - 1
//   p_list = [[12, 3, 8600]]      # cylinder, head, bytes from index
//
// On an MCA machine ([machine] mca = true) a [[slot]] is a POS slot 0-7 holding board = "mca_st506"
// (adapter ID DFFDh: the task-file controller behind the AT ROM BIOS), "mca_esdi" (DDFFh) or any
// pos_id = 0xDF9F; its disks are kind "tf" (the ST506 adapter's) and kind "mca_esdi" (cylinders,
// heads, sectors, addressed by RBA through the MCA ESDI BIOS; primary_defects = [rba, ...],
// secondary_map_unreadable = true, cmos_type). The BIOS drives are its tf and mca_esdi disks in
// section order.
//
// tf kinds: unit (0, 1); the native cylinders, heads, sectors, raw_sector_bytes,
// raw_track_bytes; the BIOS view cmos_type and fdpt = { cylinders, heads, sectors, precomp,
// control, landing }; tf_esdi also mfr_list = [[c, h, bfi], ...], a0_header = [w0, w1, w2] and
// a0_words (256, 512 or 1024).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pcsim {

class Profile;

enum class DiskKind : uint8_t { scsi = 0, tf = 1, tf_esdi = 2, mca_esdi = 3 };

// Disks on the AT task-file controller (the ESDI board's among them).
inline bool is_task_file(DiskKind k) {
    return k == DiskKind::tf || k == DiskKind::tf_esdi;
}

struct Fdpt {
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint8_t sectors = 0;
    uint16_t precomp = 0xFFFF;
    uint8_t control = 0;
    uint16_t landing = 0;
};

struct DefectPlace {
    uint32_t cylinder;
    uint32_t head;
    uint32_t bfi;  // bytes from index
};

struct DiskSpec {
    std::string name;
    std::string image;  // as given (relative to the machine directory)
    DiskKind kind = DiskKind::scsi;
    int slot = 0;
    int target = -1;
    int64_t last_lba = -1;  // -1: from the image's size
    std::vector<DefectPlace> p_list;
    // task-file kinds
    int unit = -1;
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint8_t sectors = 0;
    uint32_t raw_sector_bytes = 571;
    uint32_t raw_track_bytes = 10416;
    int cmos_type = 0;
    Fdpt fdpt;
    std::vector<DefectPlace> mfr_list;
    std::array<uint16_t, 3> a0_header{};
    uint16_t a0_words = 256;  // the words A0h offers: 256, 512 or 1024
    // mca_esdi
    std::vector<uint32_t> primary_defects;  // RBAs
    bool secondary_map_unreadable = false;
    // The image's size in blocks that the disk needs.
    uint64_t blocks() const {
        return kind == DiskKind::scsi ? uint64_t(last_lba < 0 ? 0 : last_lba) + 1
                                      : uint64_t(cylinders) * heads * sectors;
    }
};

struct ScsiAdapterSpec {
    int slot = 0;
    uint16_t access_mode = 0;
    int irq = 11;
    std::vector<int> configured_ids;
    bool at_emulation = true;
    bool at_emulation_given = false;
    uint8_t firmware[2] = {1, 0};
};

// A POS slot's disk adapter on an MCA machine.
struct McaAdapterSpec {
    int slot = 0;
    uint16_t pos_id = 0;
};
inline constexpr uint16_t kPosSt506 = 0xDFFD, kPosEsdi = 0xDDFF;

struct DiskConfig {
    bool mca = false;
    std::vector<ScsiAdapterSpec> adapters;  // in slot order
    std::vector<int> esdi_slots;
    std::vector<McaAdapterSpec> mca_adapters;  // in POS slot order
    std::vector<DiskSpec> disks;               // in profile order
    const DiskSpec* find(const std::string& name) const;
};

// Reads and checks the [[disk]] sections and the boards' [[slot]] keys; throws MachineError with
// the file, line and key. `image_blocks(path)` gives an image's size in blocks (-1 when missing),
// for last_lba's default and the size check; without it the images are not looked at.
DiskConfig read_disk_config(const Profile& profile,
                            const std::function<int64_t(const std::string& image)>& image_blocks = {});

// The drives the adapters offer, in the order a scan finds them: per adapter in slot order its
// configured IDs, then the other disks of its device table in target order.
std::vector<const DiskSpec*> adapter_drive_list(const DiskConfig& c);
// BIOS drives 80h and 81h: the task-file disks by unit if any, else the adapters' first two.
std::vector<const DiskSpec*> bios_drive_list(const DiskConfig& c);
// The C/H/S view of a SCSI disk (the adapter BIOS's and the test module's): q = last / 1008
// cylinders of 16 heads, or q / 4 of 64 heads when q is above 1024; 63 sectors.
Fdpt scsi_bios_geometry(uint32_t last_lba);

// The slot that a bytes-from-index position lies in: BFI / raw_sector_bytes + 1, or 1 when BFI is
// at most raw_sector_bytes (the format utility names the same slot).
uint32_t bfi_slot(uint32_t bfi, uint32_t raw_sector_bytes);

// The adapter interrupt index of sub-function 2 for an IRQ: 11 -> 0, 10 -> 1, 5 -> 2, 15 -> 3.
int scsi_irq_index(int irq);

}  // namespace pcsim
