/*
 * Turns the profile's slot and disk sections into a checked DiskConfig, and derives from it the
 * drive orders and geometries that a BIOS would show. Slots are read before disks, because a disk
 * is accepted only against the adapters already collected; who answers at 1F0h is settled last,
 * when both lists are complete. Faults in the profile are reported through ProfileTable::fail,
 * which ends the reading. The drive lists rely on the slot order that the reader leaves behind,
 * and hold pointers into the configuration's own disks.
 */
#include "platform/devices/disk_spec.hpp"

#include <algorithm>

#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// The fallback is returned without a range check, so callers can pass a value outside lo to hi,
// such as -1 for a unit or 0 for cylinders, as a mark for a missing key.
int64_t ranged(const ProfileTable& t, const char* key, int64_t lo, int64_t hi, int64_t fallback) {
    if (!t.has(key)) return fallback;
    int64_t v = t.get_int(key, fallback);
    if (v < lo || v > hi) t.fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

// Shared by p_list and mfr_list. Each row is cylinder, head and bytes from index, and each number
// must fit 24 bits; how it fits the disk's geometry is not checked here.
std::vector<DefectPlace> places(const ProfileTable& t, const char* key) {
    std::vector<DefectPlace> out;
    for (const std::vector<int64_t>& row : t.get_int_rows(key, 3)) {
        for (int64_t v : row) {
            if (v < 0 || v > 0xFFFFFF) t.fail(key, "a cylinder, head or byte offset out of range");
        }
        out.push_back({uint32_t(row[0]), uint32_t(row[1]), uint32_t(row[2])});
    }
    return out;
}

// The slot number comes from the caller, which has already read the board to choose this function;
// both keys are still listed so that check_keys accepts them.
void read_adapter(const ProfileTable& t, int slot, DiskConfig& c) {
    t.check_keys({"number", "board", "id", "id_bytes", "access_mode", "irq", "configured_ids", "at_emulation",
                  "firmware"});
    ScsiAdapterSpec a;
    a.slot = slot;
    a.access_mode = uint16_t(ranged(t, "access_mode", 0, 0xFFFF, 0));
    a.irq = int(t.get_int("irq", 11));
    // The lookup doubles as the check, so an IRQ added to scsi_irq_index is accepted here at once,
    // though the message names the four values itself.
    if (scsi_irq_index(a.irq) < 0) t.fail("irq", "expected 11, 10, 5 or 15");
    for (int64_t id : t.find_int_array("configured_ids").value_or(std::vector<int64_t>{})) {
        if (id < 0 || id > 6) t.fail("configured_ids", "a target ID is from 0 to 6");
        a.configured_ids.push_back(int(id));
    }
    if (a.configured_ids.size() > 2) t.fail("configured_ids", "at most two IDs");
    // Remembers whether the key was written, since the value alone cannot tell a stated true from
    // the default. read_disk_config overwrites the value later when the key is absent.
    a.at_emulation_given = t.has("at_emulation");
    a.at_emulation = t.get_bool("at_emulation", true);
    std::vector<int64_t> fw = t.find_int_array("firmware").value_or(std::vector<int64_t>{});
    // A missing or empty list keeps the default of 1, 0 from ScsiAdapterSpec.
    if (!fw.empty()) {
        if (fw.size() != 2 || fw[0] < 0 || fw[0] > 255 || fw[1] < 0 || fw[1] > 255)
            t.fail("firmware", "expected [major, minor], bytes");
        a.firmware[0] = uint8_t(fw[0]);
        a.firmware[1] = uint8_t(fw[1]);
    }
    c.adapters.push_back(a);
}

// A disk without a kind is a SCSI disk. A new kind needs a case here and a look at
// read_disk_config, whose last branch treats whatever is neither scsi nor mca_esdi as a task-file
// disk.
DiskKind kind_of(const ProfileTable& t) {
    std::string k = t.get_string("kind", "scsi");
    if (k == "scsi") return DiskKind::scsi;
    if (k == "tf") return DiskKind::tf;
    if (k == "tf_esdi") return DiskKind::tf_esdi;
    if (k == "mca_esdi") return DiskKind::mca_esdi;
    t.fail("kind", "expected \"scsi\", \"tf\", \"tf_esdi\" or \"mca_esdi\"");
}

// Needs d.kind set beforehand, because d.blocks() picks its formula by kind. Keys that belong to
// other kinds are refused rather than ignored.
void read_mca_esdi_disk(const ProfileTable& t, DiskSpec& d) {
    for (const char* k : {"unit", "fdpt", "mfr_list", "a0_header", "a0_words", "target", "last_lba"}) {
        if (t.has(k)) t.fail(k, "an MCA ESDI disk has none");
    }
    d.cylinders = uint16_t(ranged(t, "cylinders", 1, 1024, 0));
    d.heads = uint8_t(ranged(t, "heads", 1, 64, 0));
    d.sectors = uint8_t(ranged(t, "sectors", 1, 63, 0));
    // ranged gave 0 for a missing key, so presence is tested separately; past this loop all three
    // numbers are at least 1.
    for (const char* k : {"cylinders", "heads", "sectors"}) {
        if (!t.has(k)) t.fail(k, "an MCA ESDI disk needs cylinders, heads and sectors");
    }
    d.cmos_type = int(ranged(t, "cmos_type", 0, 255, 0));
    for (int64_t rba : t.find_int_array("primary_defects").value_or(std::vector<int64_t>{})) {
        // Comes after the geometry, which blocks() multiplies. With 1024 cylinders, 64 heads and
        // 63 sectors there are 4128768 blocks, so 4128767 is the highest RBA allowed.
        if (rba < 0 || uint64_t(rba) >= d.blocks()) t.fail("primary_defects", "a block past the disk");
        d.primary_defects.push_back(uint32_t(rba));
    }
    d.secondary_map_unreadable = t.get_bool("secondary_map_unreadable", false);
}

// A missing number reads as -1 and fails the range test, so an MCA slot has to state its number.
// Duplicates are looked for among the slots read so far.
void read_mca_slot(const ProfileTable& t, DiskConfig& c) {
    int64_t slot = t.get_int("number", -1);
    if (slot < 0 || slot > 7) t.fail("number", "an MCA machine's POS slots are 0-7");
    for (const McaAdapterSpec& a : c.mca_adapters) {
        if (a.slot == slot) t.fail("number", "slot " + std::to_string(slot) + " is given twice");
    }
    std::string board = t.get_string("board", "");
    McaAdapterSpec a;
    a.slot = int(slot);
    if (board == "mca_st506")
        a.pos_id = kPosSt506;
    else if (board == "mca_esdi")
        a.pos_id = kPosEsdi;
    else if (!board.empty())
        t.fail("board", "an MCA slot holds board = \"mca_st506\" or \"mca_esdi\"");
    // An explicit pos_id replaces the one the board name gave. It does not excuse an unknown board
    // name, which has already failed above.
    if (t.has("pos_id")) {
        int64_t id = t.get_int("pos_id", 0);
        if (id < 0 || id > 0xFFFF) t.fail("pos_id", "an adapter ID is 0-FFFFh");
        a.pos_id = uint16_t(id);
    }
    // Zero stands for no ID, so a slot with neither key and a slot with pos_id = 0 both end here.
    if (!a.pos_id) t.fail("board", "an MCA slot needs board = \"mca_st506\" or \"mca_esdi\", or a pos_id");
    c.mca_adapters.push_back(a);
}

// Fills the native geometry first, since the BIOS view takes its defaults from it and is then
// measured against it. The caller checks that the unit is free.
void read_task_file_disk(const ProfileTable& t, DiskSpec& d) {
    d.unit = int(ranged(t, "unit", 0, 1, -1));
    if (!t.has("unit")) t.fail("kind", "a task-file disk needs unit = 0 or 1");
    d.cylinders = uint16_t(ranged(t, "cylinders", 1, 4096, 0));
    d.heads = uint8_t(ranged(t, "heads", 1, 16, 0));
    d.sectors = uint8_t(ranged(t, "sectors", 1, 255, 0));
    for (const char* k : {"cylinders", "heads", "sectors"}) {
        if (!t.has(k)) t.fail("kind", std::string("a task-file disk needs ") + k);
    }
    d.raw_sector_bytes = uint32_t(ranged(t, "raw_sector_bytes", 512, 4096, 571));
    d.raw_track_bytes = uint32_t(ranged(t, "raw_track_bytes", 512, 1 << 20, 10416));
    d.cmos_type = int(ranged(t, "cmos_type", 0, 255, 47));
    // The default BIOS view is the native geometry, with no precompensation (FFFFh), the landing
    // zone at the cylinder count, and control bit 3 set for more than 8 heads: 16 heads give 8, 8
    // heads give 0.
    d.fdpt = {d.cylinders, d.heads, d.sectors, 0xFFFF, uint8_t(d.heads > 8 ? 8 : 0), d.cylinders};
    // A partial fdpt table changes just the keys it names. The control default still follows the
    // native heads, even when the table gives another head count.
    if (std::optional<ProfileTable> f = t.table("fdpt")) {
        f->check_keys({"cylinders", "heads", "sectors", "precomp", "control", "landing"});
        d.fdpt.cylinders = uint16_t(ranged(*f, "cylinders", 1, 65535, d.cylinders));
        d.fdpt.heads = uint8_t(ranged(*f, "heads", 1, 255, d.heads));
        d.fdpt.sectors = uint8_t(ranged(*f, "sectors", 1, 255, d.sectors));
        d.fdpt.precomp = uint16_t(ranged(*f, "precomp", 0, 65535, 0xFFFF));
        d.fdpt.control = uint8_t(ranged(*f, "control", 0, 255, d.fdpt.control));
        d.fdpt.landing = uint16_t(ranged(*f, "landing", 0, 65535, d.cylinders));
        // The view may be shaped differently but not hold more blocks: a 2048 x 16 x 63 disk can
        // appear as 1024 x 32 x 63, both 2064384. The product is taken in 64 bits because the
        // largest view would overflow a signed 32-bit int.
        if (uint64_t(d.fdpt.cylinders) * d.fdpt.heads * d.fdpt.sectors > d.blocks())
            t.fail("fdpt", "the BIOS geometry is larger than the disk");
    }
    if (d.kind == DiskKind::tf_esdi) {
        d.mfr_list = places(t, "mfr_list");
        std::vector<int64_t> h = t.find_int_array("a0_header").value_or(std::vector<int64_t>{});
        // An empty list counts as absent and leaves the three words zero.
        if (!h.empty()) {
            if (h.size() != 3) t.fail("a0_header", "expected three words");
            for (size_t i = 0; i < 3; ++i) d.a0_header[i] = uint16_t(h[i]);
        }
        int64_t words = t.get_int("a0_words", 256);
        if (words != 256 && words != 512 && words != 1024) t.fail("a0_words", "expected 256, 512 or 1024");
        d.a0_words = uint16_t(words);
    } else if (t.has("mfr_list") || t.has("a0_header") || t.has("a0_words")) {
        const char* key = t.has("mfr_list") ? "mfr_list" : t.has("a0_header") ? "a0_header" : "a0_words";
        t.fail(key, "only a tf_esdi disk has it");
    }
}

}  // namespace

// The result is a position in the order 11, 10, 5, 15, not a rank by number; -1 marks an IRQ the
// adapter cannot use.
int scsi_irq_index(int irq) {
    switch (irq) {
        case 11:
            return 0;
        case 10:
            return 1;
        case 5:
            return 2;
        case 15:
            return 3;
        default:
            return -1;
    }
}

// The pointer leads into disks, so it is good only until that vector changes or the configuration
// is destroyed.
const DiskSpec* DiskConfig::find(const std::string& name) const {
    for (const DiskSpec& d : disks) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

DiskConfig read_disk_config(const Profile& profile,
                            const std::function<int64_t(const std::string&)>& image_blocks) {
    DiskConfig c;
    const ProfileTable& root = profile.root();
    c.mca = root.get_bool("machine.mca", false);
    // eisa counts as true when absent, so an MCA profile has to write eisa = false.
    if (c.mca && root.get_bool("machine.eisa", true)) root.fail("machine", "an MCA machine has eisa = false");
    // On an MCA machine every slot is a POS slot and adapters and esdi_slots stay empty, which
    // later makes scsi and tf_esdi disks fail. Elsewhere, boards other than scsi and esdi are
    // passed over.
    for (const ProfileTable& t : root.tables("slot")) {
        if (c.mca) {
            read_mca_slot(t, c);
            continue;
        }
        std::string board = t.get_string("board", "");
        int slot = int(t.get_int("number", 0));
        if (board == "scsi") read_adapter(t, slot, c);
        if (board == "esdi") c.esdi_slots.push_back(slot);
    }
    std::sort(c.mca_adapters.begin(), c.mca_adapters.end(), [](auto& a, auto& b) { return a.slot < b.slot; });
    // Slot order decides both the scan order in adapter_drive_list and which adapter gets the
    // default AT emulation below.
    std::sort(c.adapters.begin(), c.adapters.end(), [](auto& a, auto& b) { return a.slot < b.slot; });
    for (const ProfileTable& t : root.tables("disk")) {
        t.check_keys({"name",
                      "image",
                      "kind",
                      "slot",
                      "target",
                      "last_lba",
                      "p_list",
                      "unit",
                      "cylinders",
                      "heads",
                      "sectors",
                      "raw_sector_bytes",
                      "raw_track_bytes",
                      "cmos_type",
                      "fdpt",
                      "mfr_list",
                      "a0_header",
                      "a0_words",
                      "primary_defects",
                      "secondary_map_unreadable"});
        DiskSpec d;
        d.name = t.get_string("name", "");
        if (d.name.empty()) t.fail("name", "a disk needs a name");
        if (c.find(d.name)) t.fail("name", "disk \"" + d.name + "\" given twice");
        d.image = t.get_string("image", "");
        if (d.image.empty()) t.fail("image", "a disk needs an image");
        d.kind = kind_of(t);
        // -1 means that the size is unknown, either because no callback was given or because the
        // image is missing; the size check below is then skipped.
        int64_t have = image_blocks ? image_blocks(d.image) : -1;
        if (d.kind == DiskKind::mca_esdi) {
            if (!c.mca) t.fail("kind", "an mca_esdi disk is an MCA machine's ([machine] mca = true)");
            // A slot given by pos_id DF9Fh serves as well as one with the ESDI board.
            if (std::none_of(c.mca_adapters.begin(), c.mca_adapters.end(),
                             [](auto& a) { return a.pos_id == kPosEsdi || a.pos_id == 0xDF9F; }))
                t.fail("kind", "an mca_esdi disk needs an ESDI adapter ([[slot]] board = \"mca_esdi\")");
            read_mca_esdi_disk(t, d);
        } else if (d.kind == DiskKind::scsi) {
            for (const char* k : {"unit", "cylinders", "heads", "sectors", "fdpt", "cmos_type"}) {
                if (t.has(k)) t.fail(k, "a SCSI disk has no task-file geometry");
            }
            d.slot = int(t.get_int("slot", 0));
            // A disk without a slot key looks for an adapter in slot 0. The adapters must
            // therefore all be read by now.
            auto adapter =
                std::find_if(c.adapters.begin(), c.adapters.end(), [&](auto& a) { return a.slot == d.slot; });
            if (adapter == c.adapters.end())
                t.fail("slot", "no SCSI adapter in slot " + std::to_string(d.slot));
            d.target = int(ranged(t, "target", 0, 6, 0));
            // Targets are unique per adapter, not per machine. As target defaults to 0, two disks
            // in one slot that both leave it out collide.
            for (const DiskSpec& o : c.disks) {
                if (o.kind == DiskKind::scsi && o.slot == d.slot && o.target == d.target)
                    t.fail("target", "target " + std::to_string(d.target) + " used twice");
            }
            // An image of 41328 blocks gives 41327. The lower limit of 63 applies to a stated
            // last_lba, not to one taken from the image.
            d.last_lba = ranged(t, "last_lba", 63, 0xFFFFFFFE, have > 0 ? have - 1 : -1);
            // Without its image and a last_lba the disk is not there (a test machine's, never made).
            if (d.last_lba < 0 && image_blocks) continue;
            d.p_list = places(t, "p_list");
        } else {
            if (t.has("target") || t.has("last_lba"))
                t.fail(t.has("target") ? "target" : "last_lba", "a task-file disk has none");
            if (t.has("primary_defects") || t.has("secondary_map_unreadable"))
                t.fail(t.has("primary_defects") ? "primary_defects" : "secondary_map_unreadable",
                       "only an mca_esdi disk has it");
            read_task_file_disk(t, d);
            // Units are shared by tf and tf_esdi disks, so at most two task-file disks can exist.
            for (const DiskSpec& o : c.disks) {
                if (is_task_file(o.kind) && o.unit == d.unit) t.fail("unit", "unit used twice");
            }
            if (d.kind == DiskKind::tf_esdi && c.esdi_slots.empty())
                t.fail("kind", "a tf_esdi disk needs the ESDI board ([[slot]] board = \"esdi\")");
        }
        // A larger image is accepted. For a SCSI disk this matters when last_lba is stated, since
        // the default comes from the image itself.
        if (have >= 0 && uint64_t(have) < d.blocks()) t.fail("image", "the image is smaller than the disk");
        c.disks.push_back(d);
    }
    // One device at most claims 1F0h: two claims given in the profile are refused; without the key
    // only the first adapter emulates, and none beside task-file disks.
    auto claims = [](const ScsiAdapterSpec& a) { return a.at_emulation_given && a.at_emulation; };
    if (std::count_if(c.adapters.begin(), c.adapters.end(), claims) > 1)
        root.fail("slot", "two adapters' AT emulations both claim 1F0h");
    bool tf = std::any_of(c.disks.begin(), c.disks.end(), [](auto& d) { return is_task_file(d.kind); });
    if (tf && std::any_of(c.adapters.begin(), c.adapters.end(), claims))
        root.fail("disk", "the task-file disks and an adapter's AT emulation both claim 1F0h");
    bool taken = tf || std::any_of(c.adapters.begin(), c.adapters.end(), claims);
    // The first adapter without the key takes the ports if nobody has claimed them. With slots 1
    // and 3, a stated true in slot 3 turns slot 1 off, while a stated false in slot 1 lets slot 3
    // have them.
    for (ScsiAdapterSpec& a : c.adapters) {
        if (a.at_emulation_given) continue;
        a.at_emulation = !taken;
        taken = true;
    }
    return c;
}

}  // namespace pcsim

namespace pcsim {

// The pointers refer to c.disks, so c must outlive the list and stay unchanged. Disks of other
// kinds are left out.
std::vector<const DiskSpec*> adapter_drive_list(const DiskConfig& c) {
    std::vector<const DiskSpec*> out;
    for (const ScsiAdapterSpec& a : c.adapters) {
        auto on = [&](int target) -> const DiskSpec* {
            for (const DiskSpec& d : c.disks) {
                if (d.kind == DiskKind::scsi && d.slot == a.slot && d.target == target) return &d;
            }
            return nullptr;
        };
        std::vector<int> listed;
        for (int id : a.configured_ids) {
            // Recorded even when no disk has this ID, so the second pass covers exactly the rest.
            // With configured_ids = [2] and disks at 0, 2 and 5 the order is 2, 0, 5.
            listed.push_back(id);
            if (const DiskSpec* d = on(id)) out.push_back(d);
        }
        for (int id = 0; id < 7; ++id) {
            if (std::find(listed.begin(), listed.end(), id) != listed.end()) continue;
            if (const DiskSpec* d = on(id)) out.push_back(d);
        }
    }
    return out;
}

std::vector<const DiskSpec*> bios_drive_list(const DiskConfig& c) {
    std::vector<const DiskSpec*> out;
    // Section order counts here and unit numbers do not; disks after the second are dropped.
    if (c.mca) {
        for (const DiskSpec& d : c.disks) {
            if ((is_task_file(d.kind) || d.kind == DiskKind::mca_esdi) && out.size() < 2) out.push_back(&d);
        }
        return out;
    }
    // A lone disk with unit 1 still comes first in the list, because empty units leave no gap.
    for (int unit = 0; unit < 2; ++unit) {
        for (const DiskSpec& d : c.disks) {
            if (is_task_file(d.kind) && d.unit == unit) out.push_back(&d);
        }
    }
    // A single task-file disk is enough to keep the SCSI disks off the list.
    if (!out.empty()) return out;
    out = adapter_drive_list(c);
    if (out.size() > 2) out.resize(2);
    return out;
}

Fdpt scsi_bios_geometry(uint32_t last_lba) {
    // 1008 is 16 heads times 63 sectors. Dividing the last address rather than the block count can
    // cost a cylinder: 41327 gives 40, although 41328 blocks would fill 41.
    uint32_t q = last_lba / 1008;
    uint8_t heads = 16;
    // Exactly 1024 cylinders keep 16 heads. A last address of 2097151 gives 2080, which becomes
    // 520 cylinders of 64 heads.
    if (q > 1024) {
        q /= 4;
        heads = 64;
    }
    Fdpt f;
    f.cylinders = uint16_t(q);
    f.heads = heads;
    f.sectors = 63;
    f.precomp = 0xFFFF;
    // Bit 3 marks more than 8 heads, which holds for both 16 and 64.
    f.control = 0x08;
    f.landing = uint16_t(q);
    return f;
}

// With 571 raw bytes a sector, position 8600 gives 15 + 1, so slot 16.
uint32_t bfi_slot(uint32_t bfi, uint32_t raw_sector_bytes) {
    // The zero test prevents a division by zero. A position equal to the sector length stays in
    // slot 1, where the formula would say 2; later multiples do move on, so 1142 gives 3.
    if (raw_sector_bytes == 0 || bfi <= raw_sector_bytes) return 1;
    return bfi / raw_sector_bytes + 1;
}

}  // namespace pcsim
