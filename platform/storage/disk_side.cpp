/*
 * Packs a hard disk's geometry, ID tables, spare sector data, defect lists and healed places into
 * keyed byte records, and unpacks them again. An ID table, sector or grown list equal to its
 * default is not stored, and reading then falls back to a computed value. The constructor runs
 * check() over all records, and later readers rely on the lengths and ranges it proved. Changes go
 * through put(), which writes the geometry ahead of the first other record, and erase(), which
 * clears everything once the geometry stands alone. describe_disk_side() uses that stored geometry
 * to open a disk known just by its path.
 */
#include "platform/storage/disk_side.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/machine/error.hpp"

namespace pcsim::storage {

namespace {

// Copies with memcpy, so the bytes need no alignment for T. A null pointer gives an empty vector,
// and a partial item at the end is dropped: 10 bytes read as uint32_t give 2 items.
template <class T>
std::vector<T> records_of(const std::vector<uint8_t>* bytes) {
    std::vector<T> out;
    if (!bytes || bytes->size() < sizeof(T)) return out;  // an empty record (an empty secondary map)
    out.resize(bytes->size() / sizeof(T));
    std::memcpy(out.data(), bytes->data(), out.size() * sizeof(T));
    return out;
}

// The result points into the items without copying them, so their owner must stay alive until the
// put() that takes it has returned.
template <class T>
std::span<const uint8_t> bytes_of(std::span<const T> items) {
    return {reinterpret_cast<const uint8_t*>(items.data()), items.size() * sizeof(T)};
}

uint16_t kind_of(DiskSideKind k) {
    return uint16_t(k);
}

const char* medium_name(uint16_t medium) {
    switch (SideMedium(medium)) {
        case SideMedium::scsi_disk:
            return "SCSI disk";
        case SideMedium::tf_disk:
            return "task-file disk";
        case SideMedium::tf_esdi_disk:
            return "ESDI task-file disk";
        case SideMedium::mca_esdi_disk:
            return "MCA ESDI disk";
        default:
            return "medium";
    }
}

}  // namespace

DiskSide::DiskSide(const std::string& image_path, SideMedium medium, const SideDiskGeometry& geometry,
                   uint32_t* serial)
    : geometry_(geometry), side_(image_path, medium, serial) {
    check();
}

// Tests each record by its kind and throws at the first one that does not fit geometry_. Later
// code indexes tables by slot and divides by the head count without testing again, so a new record
// kind needs its own case here; the default refuses it.
void DiskSide::check() {
    auto fail = [&](const std::string& why) {
        throw MachineError(side_.path() + ": damaged side record (" + why + ")");
    };
    // Track keys run from 0 to tracks - 1: 615 cylinders with 4 heads make 2460 tracks, so 2459 is
    // the highest key accepted.
    const uint64_t tracks = uint64_t(geometry_.cylinders) * geometry_.heads;
    for (const auto& [name, bytes] : side_.records()) {
        switch (DiskSideKind(name.first)) {
            case DiskSideKind::geometry: {
                if (name.second != 0 || bytes.size() != sizeof(SideDiskGeometry))
                    fail("the geometry's length");
                SideDiskGeometry g;
                std::memcpy(&g, bytes.data(), sizeof g);
                // Just the fields that place blocks, tracks and slots must agree. The raw sizes
                // and the BIOS view may differ from the stored ones.
                if (g.blocks != geometry_.blocks || g.cylinders != geometry_.cylinders ||
                    g.heads != geometry_.heads || g.sectors != geometry_.sectors ||
                    g.slots != geometry_.slots)
                    fail("the geometry of another disk");
                break;
            }
            case DiskSideKind::id_table: {
                if (name.second >= tracks) fail("an ID table past the medium");
                if (bytes.size() != size_t(geometry_.slots) * sizeof(SideIdSlot))
                    fail("an ID table's length");
                // The ID fields may hold any value; the flag alone is limited to its two codes.
                for (const SideIdSlot& s : records_of<SideIdSlot>(&bytes)) {
                    if (s.flag != kSlotGood && s.flag != kSlotBad) fail("a slot's flag");
                }
                break;
            }
            case DiskSideKind::sector_data:
                // The low 8 bits of the key are the sector ID, so the shift leaves the track key
                // to compare.
                if ((name.second >> 8) >= tracks) fail("sector data past the medium");
                if (bytes.size() != 512) fail("sector data's length");
                break;
            case DiskSideKind::grown_list:
                if (name.second != 0 || bytes.size() % 4 != 0) fail("the grown list's length");
                for (uint32_t lba : records_of<uint32_t>(&bytes)) {
                    if (lba >= geometry_.blocks) fail("a grown defect past the medium");
                }
                break;
            case DiskSideKind::secondary_map:
                // Zero bytes pass, because a stored empty map means something other than no map at
                // all.
                if (name.second != 0 || bytes.size() % 4 != 0) fail("the secondary map's length");
                for (uint32_t rba : records_of<uint32_t>(&bytes)) {
                    if (rba >= geometry_.blocks) fail("a secondary defect past the medium");
                }
                break;
            case DiskSideKind::healed:
                if (name.second != 0 || bytes.size() % sizeof(SideHealed) != 0)
                    fail("the healed places' length");
                for (const SideHealed& h : records_of<SideHealed>(&bytes)) {
                    // An lba place is judged by a alone and a track place by a and b as cylinder
                    // and head. A whole-disk place uses neither, so they are not tested.
                    bool inside = (h.where == uint8_t(HealedWhere::lba) && h.a < geometry_.blocks) ||
                                  (h.where == uint8_t(HealedWhere::track) && h.a < geometry_.cylinders &&
                                   h.b < geometry_.heads) ||
                                  h.where == uint8_t(HealedWhere::disk);
                    if (!inside) fail("a healed place past the medium");
                }
                break;
            default:
                fail("an unknown record kind " + std::to_string(name.first));
        }
    }
}

// The geometry has to be present beside any other record, since describe_disk_side() cannot
// interpret the keys without it. One already stored is left as it is.
void DiskSide::put(DiskSideKind kind, uint64_t key, std::span<const uint8_t> bytes) {
    if (!side_.get(kind_of(DiskSideKind::geometry), 0)) {
        side_.put(kind_of(DiskSideKind::geometry), 0,
                  {reinterpret_cast<const uint8_t*>(&geometry_), sizeof geometry_});
    }
    side_.put(kind_of(kind), key, bytes);
}

// Undoes what put() added: when the last other record goes, the geometry that came with it goes
// too.
void DiskSide::erase(DiskSideKind kind, uint64_t key) {
    side_.erase(kind_of(kind), key);
    // The geometry alone does not depart from the plain image.
    if (side_.records().size() == 1 && side_.get(kind_of(DiskSideKind::geometry), 0)) side_.clear();
}

std::vector<SideIdSlot> DiskSide::default_id_table(uint32_t cylinder, uint32_t head) const {
    std::vector<SideIdSlot> out(geometry_.slots);
    for (size_t i = 0; i < out.size(); ++i) {
        // With 17 sectors and 18 slots, indexes 0 to 16 get IDs 1 to 17 and index 17, the spare,
        // gets ID 0.
        uint8_t r = i < geometry_.sectors ? uint8_t(i + 1) : 0;
        out[i] = {kSlotGood, uint8_t(head), uint16_t(cylinder), r, 2};
    }
    return out;
}

// A stored table has exactly geometry_.slots entries, as check() demands and set_id_table()
// ensures, so both branches return the same length.
std::vector<SideIdSlot> DiskSide::id_table(uint32_t cylinder, uint32_t head) {
    const auto* rec = side_.get(kind_of(DiskSideKind::id_table), track_key(cylinder, head));
    return rec ? records_of<SideIdSlot>(rec) : default_id_table(cylinder, head);
}

bool DiskSide::id_table_is_default(uint32_t cylinder, uint32_t head) {
    return side_.get(kind_of(DiskSideKind::id_table), track_key(cylinder, head)) == nullptr;
}

void DiskSide::set_id_table(uint32_t cylinder, uint32_t head, std::span<const SideIdSlot> slots) {
    std::vector<SideIdSlot> table(slots.begin(), slots.end());
    // A short table is filled up with good slots of ID 0, and a long one is cut. Given 17 plain
    // slots on an 18-slot track, the filler equals the default spare, so the whole table counts as
    // default.
    table.resize(geometry_.slots, SideIdSlot{kSlotGood, uint8_t(head), uint16_t(cylinder), 0, 2});
    // Storing a default table would make id_table_is_default() answer false for a plain track, so
    // its record is removed instead.
    if (table == default_id_table(cylinder, head)) {
        erase(DiskSideKind::id_table, track_key(cylinder, head));
        return;
    }
    put(DiskSideKind::id_table, track_key(cylinder, head), bytes_of(std::span<const SideIdSlot>(table)));
}

void DiskSide::sector_data(uint32_t cylinder, uint32_t head, uint8_t r, std::span<uint8_t> out) {
    // The shift binds before the OR. With 4 heads, cylinder 2 head 1 is track 9, so ID 0 there has
    // key 9 * 256 = 2304.
    const auto* rec = side_.get(kind_of(DiskSideKind::sector_data), track_key(cylinder, head) << 8 | r);
    // Clearing first covers both a missing record and an out longer than the stored bytes.
    std::fill(out.begin(), out.end(), 0);
    if (rec) std::copy_n(rec->begin(), std::min(out.size(), rec->size()), out.begin());
}

void DiskSide::set_sector_data(uint32_t cylinder, uint32_t head, uint8_t r, std::span<const uint8_t> in) {
    uint64_t key = track_key(cylinder, head) << 8 | r;
    // Zeros are what sector_data() returns without a record, so they need none. An empty input
    // also counts as all zeros and removes the record.
    if (std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; })) {
        erase(DiskSideKind::sector_data, key);
        return;
    }
    // Bytes past 512 are cut off, as check() refuses a longer record at the next opening.
    put(DiskSideKind::sector_data, key, in.first(std::min<size_t>(in.size(), 512)));
}

std::vector<uint32_t> DiskSide::grown_list() {
    return records_of<uint32_t>(side_.get(kind_of(DiskSideKind::grown_list), 0));
}

// An empty list and a missing record read back alike through grown_list(), so the empty one is not
// kept.
void DiskSide::set_grown_list(std::span<const uint32_t> lbas) {
    if (lbas.empty()) {
        erase(DiskSideKind::grown_list, 0);
        return;
    }
    put(DiskSideKind::grown_list, 0, bytes_of(lbas));
}

std::optional<std::vector<uint32_t>> DiskSide::secondary_map() {
    const std::vector<uint8_t>* rec = side_.get(kind_of(DiskSideKind::secondary_map), 0);
    if (!rec) return std::nullopt;
    return records_of<uint32_t>(rec);
}

// An empty map is stored rather than erased, because secondary_map() must tell an empty map a
// format wrote from nullopt, where none has been written.
void DiskSide::set_secondary_map(std::span<const uint32_t> rbas) {
    put(DiskSideKind::secondary_map, 0, bytes_of(rbas));
}

std::vector<SideHealed> DiskSide::healed() {
    return records_of<SideHealed>(side_.get(kind_of(DiskSideKind::healed), 0));
}

// Rewrites the whole list with the place added at its end. A place already listed changes nothing;
// the comparison covers all fields, the reserved bytes included.
void DiskSide::add_healed(const SideHealed& place) {
    std::vector<SideHealed> all = healed();
    if (std::find(all.begin(), all.end(), place) != all.end()) return;
    all.push_back(place);
    put(DiskSideKind::healed, 0, bytes_of(std::span<const SideHealed>(all)));
}

// Matches the exact LBA or a whole-disk entry. A track entry does not count here, since it holds a
// cylinder and head; track_healed() answers for those.
bool DiskSide::lba_healed(uint32_t lba) {
    if (!side_.exists()) return false;
    for (const SideHealed& h : healed()) {
        if (h.where == uint8_t(HealedWhere::disk) || (h.where == uint8_t(HealedWhere::lba) && h.a == lba))
            return true;
    }
    return false;
}

bool DiskSide::track_healed(uint32_t cylinder, uint32_t head) {
    if (!side_.exists()) return false;
    for (const SideHealed& h : healed()) {
        if (h.where == uint8_t(HealedWhere::disk) ||
            (h.where == uint8_t(HealedWhere::track) && h.a == cylinder && h.b == head))
            return true;
    }
    return false;
}

// Flags are added to whatever tables the disk already has; nothing is reset first. Defects outside
// the geometry are skipped without an error.
void DiskSide::factory_format(std::span<const Defect> mfr_list) {
    for (const Defect& d : mfr_list) {
        if (d.cylinder >= geometry_.cylinders || d.head >= geometry_.heads) continue;
        uint32_t slot = d.slot;
        if (slot == 0 || slot > geometry_.slots) continue;
        // The table is read afresh for each defect, so a second defect on the same track keeps the
        // first one's flag. Slot 5 changes index 4, and its ID stays.
        std::vector<SideIdSlot> table = id_table(d.cylinder, d.head);
        table[slot - 1].flag = kSlotBad;
        set_id_table(d.cylinder, d.head, table);
    }
}

// Usable before a DiskSide exists, so it tests the length itself rather than relying on check().
std::optional<SideDiskGeometry> side_disk_geometry(SideRecord& side) {
    const auto* rec = side.get(kind_of(DiskSideKind::geometry), 0);
    if (!rec || rec->size() != sizeof(SideDiskGeometry)) return std::nullopt;
    SideDiskGeometry g;
    std::memcpy(&g, rec->data(), sizeof g);
    return g;
}

std::vector<std::string> describe_disk_side(const std::string& image_path) {
    std::vector<std::string> out;
    // The medium and geometry are not known yet, so the record is first opened for any medium just
    // to read them.
    SideRecord probe(image_path, SideMedium::any);
    if (!probe.exists()) {
        out.push_back(image_path + ": a plain image (no side record)");
        return out;
    }
    uint16_t medium = probe.medium();
    std::optional<SideDiskGeometry> g = side_disk_geometry(probe);
    // The range test relies on the disk media lying next to each other in SideMedium, from
    // scsi_disk to mca_esdi_disk.
    if (!g || medium < uint16_t(SideMedium::scsi_disk) || medium > uint16_t(SideMedium::mca_esdi_disk))
        throw MachineError(probe.path() + ": damaged side record (no disk geometry)");
    // The stored geometry is compared with itself here, but check() still holds the other records
    // against it.
    DiskSide side(image_path, SideMedium(medium), *g);
    char line[160];
    out.push_back(image_path + ": " + medium_name(medium) + ", side record " + probe.path());
    std::snprintf(line, sizeof line, "blocks: %u", g->blocks);
    out.push_back(line);
    if (medium != uint16_t(SideMedium::scsi_disk)) {
        std::snprintf(line, sizeof line,
                      "native geometry: %u cylinders, %u heads, %u sectors, %u slots per track; raw sector "
                      "%u bytes, raw track %u bytes",
                      g->cylinders, g->heads, g->sectors, g->slots, g->raw_sector_bytes, g->raw_track_bytes);
        out.push_back(line);
    }
    std::snprintf(line, sizeof line, "BIOS geometry: %u cylinders, %u heads, %u sectors", g->bios_cylinders,
                  g->bios_heads, g->bios_sectors);
    out.push_back(line);
    std::vector<uint32_t> grown = side.grown_list();
    std::string text = "grown list:";
    if (grown.empty()) text += " none";
    for (uint32_t lba : grown) text += " " + std::to_string(lba);
    out.push_back(text);
    if (std::optional<std::vector<uint32_t>> map = side.secondary_map()) {
        text = "secondary map:";
        if (map->empty()) text += " empty";
        for (uint32_t rba : *map) text += " " + std::to_string(rba);
        out.push_back(text);
    }
    text = "healed:";
    std::vector<SideHealed> healed = side.healed();
    if (healed.empty()) text += " none";
    for (const SideHealed& h : healed) {
        if (h.where == uint8_t(HealedWhere::lba)) text += " lba " + std::to_string(h.a) + ";";
        if (h.where == uint8_t(HealedWhere::track))
            text += " track " + std::to_string(h.a) + " " + std::to_string(h.b) + ";";
        if (h.where == uint8_t(HealedWhere::disk)) text += " the whole disk;";
    }
    // Each place ends in a semicolon, so the last one is dropped; "none" has none to drop.
    if (text.back() == ';') text.pop_back();
    out.push_back(text);
    bool any_table = false;
    for (const auto& [key, bytes] : side.record().all(kind_of(DiskSideKind::id_table))) {
        if (!any_table) out.push_back("ID tables unlike 1:1 (slot: flag C H R N):");
        any_table = true;
        // Reverses track_key(): with 4 heads, key 9 is cylinder 2 head 1. The head count cannot be
        // zero here, because check() then finds no tracks and refuses any ID table.
        uint32_t c = uint32_t(key / g->heads), h = uint32_t(key % g->heads);
        std::vector<SideIdSlot> table = records_of<SideIdSlot>(bytes);
        std::vector<SideIdSlot> plain = side.default_id_table(c, h);
        text = "  track " + std::to_string(c) + " " + std::to_string(h) + ":";
        for (size_t i = 0; i < table.size(); ++i) {
            // Both tables have geometry slots entries, so plain[i] is in range. Slots equal to the
            // default are left out, and the printed number starts from 1.
            if (table[i] == plain[i]) continue;
            const SideIdSlot& s = table[i];
            std::snprintf(line, sizeof line, " %zu: %02Xh %u %u %u %u;", i + 1, s.flag, s.cylinder, s.head,
                          s.sector, s.size_code);
            text += line;
        }
        if (text.back() == ';') text.pop_back();
        out.push_back(text);
    }
    for (const auto& [key, bytes] : side.record().all(kind_of(DiskSideKind::sector_data))) {
        (void)bytes;
        // Key 2304 gives track 9 and ID 0.
        uint64_t track = key >> 8;
        std::snprintf(line, sizeof line, "sector data kept: track %u %u, ID %u", unsigned(track / g->heads),
                      unsigned(track % g->heads), unsigned(key & 0xFF));
        out.push_back(line);
    }
    return out;
}

}  // namespace pcsim::storage
