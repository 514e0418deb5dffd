/*
 * Stores what a diskette's plain image cannot express: tracks with another layout, data of sectors
 * with unusual IDs, and medium faults. A track without a record has the plain layout, so even an
 * unformatted track needs one. The constructor validates track and data records, which lets later
 * calls decode them without fresh range tests. set_track() drops the track's kept sectors, so
 * set_sector() has to come after it. Faults carry a count that count_fault() lowers until faults()
 * reports them healed.
 */
#include "platform/storage/diskette_side.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/machine/error.hpp"

namespace pcsim::storage {

namespace {

constexpr uint16_t kTrack = uint16_t(DisketteSideKind::track);
constexpr uint16_t kFault = uint16_t(DisketteSideKind::fault);
constexpr uint16_t kData = uint16_t(DisketteSideKind::data);

// A diskette has two heads here, so cylinder 39 head 1 is key 79.
uint64_t track_key(int cylinder, int head) {
    return uint64_t(cylinder) * 2 + uint64_t(head);
}

// The track key fills the upper half and C, H, R and N one byte each below it. Cylinder 1 head 0
// with ID 1/0/3/2 gives 2 in the upper half and 01000302h in the lower.
uint64_t data_key(int cylinder, int head, const DisketteId& id) {
    return track_key(cylinder, head) << 32 | uint64_t(id[0]) << 24 | uint64_t(id[1]) << 16 |
           uint64_t(id[2]) << 8 | id[3];
}

// N of 2 gives 512 bytes. The mask keeps the shift at 7 or less, so the largest size is 16384.
size_t sector_bytes(uint8_t n) {
    return size_t(128) << (n & 7);
}

// A fault record: times (u32, 0 always), left (u32), the text.
std::vector<uint8_t> fault_bytes(const DisketteSide::Fault& f, uint32_t times) {
    // Fault keeps no original count, so times is passed beside it. The text follows the 8 count
    // bytes and runs to the record's end, without a length of its own.
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &times, 4);
    std::memcpy(b.data() + 4, &f.left, 4);
    b.insert(b.end(), f.text.begin(), f.text.end());
    return b;
}

std::optional<DisketteTrack> decode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof(SideTrackHeader)) return std::nullopt;
    SideTrackHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    // The length must match the ID count exactly: 9 IDs need 4 + 36 = 40 bytes. Rates above 3 have
    // no meaning as a controller code.
    if (bytes.size() != sizeof h + size_t(h.count) * 4 || h.rate > 3) return std::nullopt;
    DisketteTrack t;
    t.formatted = h.formatted != 0;
    t.rate = h.rate;
    t.filler = h.filler;
    for (size_t i = 0; i < h.count; ++i) {
        DisketteId id;
        std::memcpy(id.data(), bytes.data() + sizeof h + i * 4, 4);
        t.ids.push_back(id);
    }
    return t;
}

}  // namespace

// Fault records are not examined here; faults() skips those too short to hold their counts.
DisketteSide::DisketteSide(const std::string& image_path, uint16_t cylinders, uint32_t* serial)
    : side_(image_path, SideMedium::diskette, serial) {
    for (auto [key, bytes] : side_.all(kTrack)) {
        if (key >= uint64_t(cylinders) * 2 || !decode(*bytes))
            throw MachineError(side_.path() + ": a track record lies past the diskette or is damaged");
    }
    for (auto [key, bytes] : side_.all(kData)) {
        // The upper half of the key is the track, and its lowest byte is N, which fixes the length
        // the data must have.
        if ((key >> 32) >= uint64_t(cylinders) * 2 || bytes->size() != sector_bytes(uint8_t(key)))
            throw MachineError(side_.path() + ": a sector's data lies past the diskette or is damaged");
    }
}

std::optional<DisketteTrack> DisketteSide::track(int cylinder, int head) {
    const std::vector<uint8_t>* bytes = side_.get(kTrack, track_key(cylinder, head));
    return bytes ? decode(*bytes) : std::nullopt;
}

std::optional<std::vector<uint8_t>> DisketteSide::sector(int cylinder, int head, const DisketteId& id) {
    const std::vector<uint8_t>* bytes = side_.get(kData, data_key(cylinder, head, id));
    if (!bytes) return std::nullopt;
    return *bytes;
}

// The data must be 128 << N bytes long, because the constructor refuses any other length when the
// record is next opened.
void DisketteSide::set_sector(int cylinder, int head, const DisketteId& id, std::span<const uint8_t> data) {
    uint64_t key = data_key(cylinder, head, id);
    if (!data.empty()) {
        side_.put(kData, key, data);
    } else if (side_.get(kData, key)) {
        side_.erase(kData, key);
    }
}

void DisketteSide::set_track(int cylinder, int head, const std::optional<DisketteTrack>& t) {
    uint64_t key = track_key(cylinder, head);
    // The keys are gathered first, so no record is erased while all() is still being walked.
    std::vector<uint64_t> kept;
    for (auto [k, bytes] : side_.all(kData)) {
        (void)bytes;
        if (k >> 32 == key) kept.push_back(k);
    }
    for (uint64_t k : kept) side_.erase(kData, k);
    if (!t) {
        if (side_.get(kTrack, key)) side_.erase(kTrack, key);
        return;
    }
    // The count is a single byte, so one track record can describe at most 255 IDs.
    SideTrackHeader h{uint8_t(t->formatted ? 1 : 0), t->rate, uint8_t(t->ids.size()), t->filler};
    std::vector<uint8_t> bytes(sizeof h);
    std::memcpy(bytes.data(), &h, sizeof h);
    for (const auto& id : t->ids) bytes.insert(bytes.end(), id.begin(), id.end());
    side_.put(kTrack, key, bytes);
}

std::vector<std::string> describe_diskette_side(const std::string& image_path) {
    std::error_code ec;
    // With an error code, a file that cannot be measured does not throw; the size returned then
    // matches none of those below.
    uintmax_t bytes = std::filesystem::file_size(image_path, ec);
    const char* kind = bytes == 368640    ? "5.25-inch DD diskette, 360 KB"
                       : bytes == 737280  ? "3.5-inch DD diskette, 720 KB"
                       : bytes == 1228800 ? "5.25-inch HD diskette, 1.2 MB"
                       : bytes == 1474560 ? "3.5-inch HD diskette, 1.44 MB"
                       : bytes == 2949120 ? "3.5-inch ED diskette, 2.88 MB"
                                          : "diskette of no standard size";
    // Just the 360 KB size has 40 cylinders; others, unknown sizes included, are taken as 80. The
    // constructor refuses track records past this number.
    uint16_t cylinders = bytes == 368640 ? 40 : 80;
    DisketteSide side(image_path, cylinders);
    std::vector<std::string> out{image_path + ": " + kind + ", side record " + side.record().path()};
    constexpr const char* kRates[4] = {"500", "300", "250", "1000"};
    for (auto [key, raw] : side.record().all(kTrack)) {
        // This cannot be empty, since the constructor has already decoded the same record.
        std::optional<DisketteTrack> t = decode(*raw);
        std::string line = "track " + std::to_string(key / 2) + " head " + std::to_string(key % 2) + ": ";
        if (!t->formatted) {
            line += "unformatted";
        } else {
            line += std::string(kRates[t->rate & 3]) + " kbps, IDs";
            for (const auto& id : t->ids) {
                char one[20];
                std::snprintf(one, sizeof one, " %u/%u/%u/%u", id[0], id[1], id[2], id[3]);
                line += one;
            }
        }
        out.push_back(line);
    }
    for (auto [key, raw] : side.record().all(kData)) {
        char line[64];
        // Shifting by 33 drops the head bit as well as the ID, leaving the cylinder; bit 32 is the
        // head.
        std::snprintf(line, sizeof line, "track %u head %u: data of ID %u/%u/%u/%u (%zu bytes)",
                      unsigned(key >> 33), unsigned(key >> 32 & 1), unsigned(key >> 24 & 0xFF),
                      unsigned(key >> 16 & 0xFF), unsigned(key >> 8 & 0xFF), unsigned(key & 0xFF),
                      raw->size());
        out.push_back(line);
    }
    for (const DisketteSide::Fault& f : side.faults())
        out.push_back("fault: " + f.text + (f.healed ? " (healed)" : ""));
    return out;
}

std::vector<DisketteSide::Fault> DisketteSide::faults() {
    std::vector<Fault> out;
    for (auto [key, bytes] : side_.all(kFault)) {
        (void)key;
        if (bytes->size() < 8) continue;
        uint32_t times = 0;
        Fault f;
        std::memcpy(&times, bytes->data(), 4);
        std::memcpy(&f.left, bytes->data() + 4, 4);
        f.text.assign(bytes->begin() + 8, bytes->end());
        // A count of 0 at the start means the fault always fires, so left being 0 counts as healed
        // just when times was not 0.
        f.healed = times != 0 && f.left == 0;
        out.push_back(f);
    }
    return out;
}

// The new key is one past the last that all() yields, or 0 for the first fault. left starts equal
// to times.
void DisketteSide::add_fault(const std::string& text, uint32_t times) {
    uint64_t key = 0;
    for (auto [k, bytes] : side_.all(kFault)) {
        (void)bytes;
        key = k + 1;
    }
    Fault f{text, times, false};
    side_.put(kFault, key, fault_bytes(f, times));
}

// n is a position in the order of all(), not a record key, and one past the end is ignored. A
// fault added with times 3 goes to 2, 1 and 0, and then reads as healed.
void DisketteSide::count_fault(size_t n) {
    auto all = side_.all(kFault);
    if (n >= all.size() || all[n].second->size() < 8) return;
    std::vector<uint8_t> bytes = *all[n].second;
    uint32_t times = 0, left = 0;
    std::memcpy(&times, bytes.data(), 4);
    std::memcpy(&left, bytes.data() + 4, 4);
    // A fault without a limit is not counted, and a used-up one must stop here, or the decrement
    // would wrap to the largest value.
    if (!times || !left) return;
    --left;
    std::memcpy(bytes.data() + 4, &left, 4);
    side_.put(kFault, all[n].first, bytes);
}

void DisketteSide::clear_faults() {
    std::vector<uint64_t> keys;
    for (auto [k, bytes] : side_.all(kFault)) {
        (void)bytes;
        // As in set_track(), erasing waits until the walk is over.
        keys.push_back(k);
    }
    for (uint64_t k : keys) side_.erase(kFault, k);
}

// Each track gets an explicit record, 160 for 80 cylinders, because a missing one would mean the
// plain formatted layout. Passing DisketteTrack{} stores an unformatted track, while nullopt would
// remove the record. Faults already stored stay.
void make_unformatted(const std::string& image_path, uint16_t cylinders) {
    DisketteSide side(image_path, cylinders);
    for (int c = 0; c < cylinders; ++c)
        for (int h = 0; h < 2; ++h) side.set_track(c, h, DisketteTrack{});
}

}  // namespace pcsim::storage
