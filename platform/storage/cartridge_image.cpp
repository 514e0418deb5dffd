/*
 * Creates, checks and edits floppy-tape cartridge images, keeping the tape's sectors in a data
 * file and everything else in a side record. Opening an image runs load, which validates the
 * record against the profile code's geometry and builds the format maps and fault list in memory.
 * Later changes go to the side record as they are made: save rewrites the cartridge record, while
 * format maps and faults have records of their own. Sector positions follow from the counts in
 * `c_`, so those must match the geometry before data are touched.
 */
#include "platform/storage/cartridge_image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "platform/machine/error.hpp"
#include "platform/storage/host_fd.hpp"

namespace pcsim::storage {

namespace {

// The order must match CartridgeFaultKind: parsing casts the index to the kind, and
// describe_cartridge indexes by it.
constexpr const char* kFaultWords[] = {"crc", "idcrc", "nodata", "nodam", "noid"};

// The span points into `v` itself, so it must not outlive it. The record thus holds the struct's
// bytes as they lie in memory.
template <class T>
std::span<const uint8_t> bytes_of(const T& v) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&v), sizeof v);
}

}  // namespace

// Each row gives tracks, segments per track, sectors per segment and rate. Load compares stored
// counts with this table, so changing a row makes existing images of that code unreadable. Code 2
// gives 14 × 85 × 18 sectors of 1024 bytes, 21,934,080 bytes in all.
CartridgeGeometry cartridge_geometry(uint8_t code) {
    switch (code) {
        case 0:
        case 1:
            return {8, 158, 8, 250};
        case 2:
            return {14, 85, 18, 250};
        case 3:
            return {12, 110, 18, 500};
        case 4:
            return {20, 124, 18, 500};
        case 5:
        case 9:
            return {24, 164, 18, 500};
        case 7:
            return {14, 128, 18, 250};
        case 8:
            return {20, 186, 18, 500};
        case 10:
            return {32, 130, 32, 500};
        default:
            return {32, 86, 32, 500};
    }
}

// Splits the text at white space and walks it with `at`. "segment 3 sector 5 crc" gives track 0,
// the default, segment 3, sector 5. Only the form is checked here; whether the place exists on a
// given tape is for add_fault. `error` must not be null, as each failure writes to it.
std::optional<CartridgeFault> parse_cartridge_fault(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    CartridgeFault f;
    size_t at = 0;
    auto number = [&](uint16_t& out, const char* what) {
        if (at >= w.size()) {
            *error = std::string("missing the ") + what;
            return false;
        }
        char* end = nullptr;
        unsigned long v = std::strtoul(w[at].c_str(), &end, 10);
        // A leftover character at `end` rejects words such as "12x", and the limit keeps the cast
        // to 16 bits from losing anything.
        if (w[at].empty() || *end || v > 65535) {
            *error = std::string("bad ") + what + " '" + w[at] + "'";
            return false;
        }
        out = uint16_t(v);
        ++at;
        return true;
    };
    if (at < w.size() && w[at] == "track") {
        ++at;
        if (!number(f.track, "track")) return std::nullopt;
    }
    if (at >= w.size() || w[at] != "segment") {
        *error = "expected [track T] segment S sector R";
        return std::nullopt;
    }
    ++at;
    if (!number(f.segment, "segment")) return std::nullopt;
    if (at >= w.size() || w[at] != "sector") {
        *error = "expected sector R after the segment";
        return std::nullopt;
    }
    ++at;
    if (!number(f.sector, "sector")) return std::nullopt;
    // Exactly one word must remain, so this catches a missing effect and trailing words alike.
    if (at + 1 != w.size()) {
        *error = "expected one effect: crc, idcrc, nodata, nodam or noid";
        return std::nullopt;
    }
    for (size_t k = 0; k < std::size(kFaultWords); ++k) {
        if (w[at] == kFaultWords[k]) {
            f.kind = CartridgeFaultKind(k);
            return f;
        }
    }
    *error = "unknown effect '" + w[at] + "': crc, idcrc, nodata, nodam or noid";
    return std::nullopt;
}

CartridgeImage::CartridgeImage(std::string image_path, uint32_t* serial)
    : path_(std::move(image_path)), side_(path_, SideMedium::floppy_tape, serial) {
    load();
}

// Looks at the side record alone. A true result does not mean that the image will open, since load
// checks much more.
bool CartridgeImage::is_cartridge(const std::string& image_path) {
    SideRecord side(image_path, SideMedium::any);
    return side.exists() && side.medium() == uint16_t(SideMedium::floppy_tape);
}

// Lays down the data file first, then the cartridge record. A blank or servo-written cartridge is
// finished at that point; a formatted one is reopened through the normal constructor, so it passes
// load's checks before its segments are marked.
void CartridgeImage::create(const std::string& image_path, CartridgeKind kind, uint8_t profile_code,
                            CartridgeMake make, uint8_t header_byte56, bool protect, bool read_only) {
    if (profile_code > 31) throw MachineError(image_path + ": a profile code above 31");
    CartridgeGeometry g = cartridge_geometry(profile_code);
    {
        HostFd f(image_path, O_WRONLY | O_CREAT | O_TRUNC);
        uint64_t bytes = uint64_t(g.tracks) * g.segments * g.sectors * kTapeSectorBytes;
        // Growing the emptied file gives it full length with zeros throughout, without writing
        // them.
        if (f.get() < 0 || ::ftruncate(f.get(), off_t(bytes)) != 0)
            throw MachineError(image_path + ": cannot write the cartridge image");
    }
    {
        SideRecord side(image_path, SideMedium::floppy_tape);
        side.clear();
        FloppyCartridge c{};
        c.kind = uint8_t(kind);
        c.profile_code = profile_code;
        c.present = 1;
        c.read_only = read_only ? 1 : 0;
        c.tracks = g.tracks;
        c.segments = g.segments;
        c.sectors = g.sectors;
        // One bit per track: 14 tracks give 0x3FFF. Shifting a 32-bit value by 32 is undefined,
        // hence the separate case for 32 tracks.
        if (make != CartridgeMake::blank) c.servo = g.tracks >= 32 ? 0xFFFFFFFFu : (1u << g.tracks) - 1;
        side.put(uint16_t(CartridgeSideKind::cartridge), 0, bytes_of(c));
    }
    if (make != CartridgeMake::formatted) return;
    CartridgeImage img(image_path);
    for (int t = 0; t < g.tracks; ++t)
        for (int s = 0; s < g.segments; ++s) img.format_segment(t, s);
    // The header block: sectors 1 to 4 of segment 0 of track 0; its byte 56 says whose tape it is.
    std::vector<uint8_t> sector(kTapeSectorBytes, 0);
    sector[0] = 0xAA;
    sector[1] = 0x55;
    sector[2] = 0xAA;
    sector[3] = 0x55;
    sector[56] = header_byte56;
    // Sectors count from 1, so this is the very start of the file; describe_cartridge reads byte
    // 56 back from here.
    img.write_sector(0, 0, 1, sector);
    img.set_protect(protect);
}

// Rebuilds the in-memory state from the side record and throws at the first thing that does not
// fit. The order matters: the record's size is checked before the copy, the profile code before
// its geometry is used, and the counts before they size the maps.
void CartridgeImage::load() {
    auto refuse = [&](const std::string& why) { throw MachineError(path_ + ": " + why); };
    if (side_.exists() && side_.medium() != uint16_t(SideMedium::floppy_tape))
        refuse("not a floppy-tape cartridge image");
    const std::vector<uint8_t>* rec = side_.get(uint16_t(CartridgeSideKind::cartridge), 0);
    if (!rec || rec->size() != sizeof(FloppyCartridge)) refuse("not a cartridge image (no cartridge record)");
    std::memcpy(&c_, rec->data(), sizeof c_);
    if (c_.profile_code > 31) refuse("a profile code above 31");
    if (c_.kind > uint8_t(CartridgeKind::dc2000)) refuse("a cartridge kind other than DC1000 or DC2000");
    CartridgeGeometry g = cartridge_geometry(c_.profile_code);
    if (c_.tracks != g.tracks || c_.segments != g.segments || c_.sectors != g.sectors)
        refuse("counts that do not fit profile code " + std::to_string(c_.profile_code));
    // The test on the track count also keeps the shift below 32, where it is defined.
    if (g.tracks < 32 && (c_.servo >> g.tracks)) refuse("servo on tracks the profile code does not have");
    // One bit per segment, rounded up to bytes: 158 segments take 20. The maps must exist before
    // formatted() is called below.
    formatted_.assign(c_.tracks, std::vector<uint8_t>((c_.segments + 7) / 8, 0));
    uint64_t need = 0;
    for (auto [key, bytes] : side_.all(uint16_t(CartridgeSideKind::formatted))) {
        if (key >= c_.tracks || bytes->size() != formatted_[0].size()) refuse("a damaged format map");
        formatted_[key] = *bytes;
        // Searching from the end finds the track's last formatted segment, the one that reaches
        // furthest into the file.
        for (int s = c_.segments - 1; s >= 0; --s) {
            if (formatted(int(key), s)) {
                // One sector past the last is the segment's end. With 8 sectors per segment, track
                // 0 segment 2 gives (2 × 8 + 8) × 1024 = 24576 bytes needed.
                need = std::max(need, offset(int(key), s, c_.sectors + 1));
                break;
            }
        }
    }
    // Load also runs on an open image, after fault edits and on refresh, so old entries must go
    // first.
    faults_.clear();
    fault_texts_.clear();
    for (auto [key, bytes] : side_.all(uint16_t(CartridgeSideKind::fault))) {
        std::string text(bytes->begin(), bytes->end()), error;
        std::optional<CartridgeFault> f = parse_cartridge_fault(text, &error);
        if (!f) refuse("a damaged bad-sector record: " + error);
        faults_.push_back(*f);
        fault_texts_.push_back(text);
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) refuse("the cartridge image is missing");
    // Only formatted segments need data behind them; with none, `need` is 0 and even an empty file
    // passes.
    if (uint64_t(st.st_size) < need) refuse("the data are shorter than the formatted segments");
}

// Makes the same checks as opening, so it can throw in the same way.
void CartridgeImage::refresh() {
    load();
}

// Covers only what is in `c_`; a changed format map or fault needs its own put.
void CartridgeImage::save() {
    side_.put(uint16_t(CartridgeSideKind::cartridge), 0, bytes_of(c_));
}

// A place off the tape counts as unformatted. Segment 10 is bit 2 of byte 1.
bool CartridgeImage::formatted(int track, int segment) const {
    if (track < 0 || track >= int(formatted_.size()) || segment < 0 || segment >= c_.segments) return false;
    return formatted_[size_t(track)][size_t(segment / 8)] >> (segment % 8) & 1;
}

uint64_t CartridgeImage::capacity() const {
    return uint64_t(c_.tracks) * c_.segments * c_.sectors * kTapeSectorBytes;
}

// Track and segment count from 0, sector from 1. With 85 segments of 18 sectors, track 1 segment 2
// sector 3 is ((85 + 2) × 18 + 2) × 1024 = 1,605,632.
uint64_t CartridgeImage::offset(int track, int segment, int sector) const {
    return ((uint64_t(track) * c_.segments + uint64_t(segment)) * c_.sectors + uint64_t(sector - 1)) *
           kTapeSectorBytes;
}

bool CartridgeImage::read_sector(int track, int segment, int sector, std::span<uint8_t> out) {
    return read_sparse_at(path_, offset(track, segment, sector), out);
}

bool CartridgeImage::write_sector(int track, int segment, int sector, std::span<const uint8_t> in) {
    return write_at(path_, offset(track, segment, sector), in);
}

// Places off the tape are ignored. The track's whole map is stored again each time, and formatting
// a segment twice changes nothing.
void CartridgeImage::format_segment(int track, int segment) {
    if (track < 0 || track >= c_.tracks || segment < 0 || segment >= c_.segments) return;
    std::vector<uint8_t>& map = formatted_[size_t(track)];
    map[size_t(segment / 8)] |= uint8_t(1 << (segment % 8));
    side_.put(uint16_t(CartridgeSideKind::formatted), uint64_t(track), map);
}

// The format goes both from the side record and from memory, so formatted() answers correctly
// without a reload.
void CartridgeImage::write_servo() {
    for (int t = 0; t < c_.tracks; ++t) side_.erase(uint16_t(CartridgeSideKind::formatted), uint64_t(t));
    for (auto& m : formatted_) std::fill(m.begin(), m.end(), uint8_t(0));
    c_.servo = c_.tracks >= 32 ? 0xFFFFFFFFu : (1u << c_.tracks) - 1;
    save();
    // Cutting to zero drops the old data; growing back restores the length, with zeros throughout.
    if (::truncate(path_.c_str(), 0) != 0 || ::truncate(path_.c_str(), off_t(capacity())) != 0)
        throw MachineError(path_ + ": cannot erase the cartridge's data");
}

void CartridgeImage::bulk_erase() {
    write_servo();
    // This must follow write_servo, which has just set every track's bit. The second save stores
    // the cleared servo and the raised change count together.
    c_.servo = 0;
    ++c_.changes;
    save();
}

void CartridgeImage::set_present(bool present) {
    c_.present = present ? 1 : 0;
    // Counts each call, even one that leaves the presence as it was.
    ++c_.changes;
    save();
}

void CartridgeImage::set_protect(bool protect) {
    c_.protect = protect ? 1 : 0;
    save();
}

// Parses and checks the text before storing anything, so a bad one leaves the record as it was.
// The text is stored as given, and load parses it again to bring `faults_` up to date.
void CartridgeImage::add_fault(const std::string& text) {
    std::string error;
    std::optional<CartridgeFault> f = parse_cartridge_fault(text, &error);
    if (!f) throw MachineError(path_ + ": bad sector '" + text + "': " + error);
    if (f->track >= c_.tracks || f->segment >= c_.segments || f->sector < 1 || f->sector > c_.sectors)
        throw MachineError(path_ + ": '" + text + "' lies outside the tape");
    // The new key is one more than the last key listed, or 0 when there are no faults.
    uint64_t key = 0;
    for (auto [k, bytes] : side_.all(uint16_t(CartridgeSideKind::fault))) key = k + 1;
    side_.put(uint16_t(CartridgeSideKind::fault), key,
              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    load();
}

void CartridgeImage::clear_faults() {
    for (auto [k, bytes] : side_.all(uint16_t(CartridgeSideKind::fault)))
        side_.erase(uint16_t(CartridgeSideKind::fault), k);
    load();
}

std::vector<std::string> describe_cartridge(CartridgeImage& img) {
    const FloppyCartridge& c = img.cartridge();
    std::vector<std::string> out;
    out.push_back(std::string("floppy-tape cartridge ") + (c.kind ? "DC2000" : "DC1000"));
    out.push_back("profile code " + std::to_string(c.profile_code));
    out.push_back("tracks " + std::to_string(c.tracks) + ", segments " + std::to_string(c.segments) +
                  ", sectors " + std::to_string(c.sectors));
    out.push_back(std::string("protected ") + (c.protect ? "yes" : "no"));
    out.push_back(std::string("read-only ") + (c.read_only ? "yes" : "no"));
    out.push_back(std::string("present ") + (c.present ? "yes" : "no"));
    int servo = 0, formatted = 0;
    for (int t = 0; t < c.tracks; ++t) {
        // servo() and formatted() return bools, so adding them counts the tracks and segments that
        // answer true.
        servo += img.servo(t);
        for (int s = 0; s < c.segments; ++s) formatted += img.formatted(t, s);
    }
    out.push_back("servo tracks " + std::to_string(servo));
    out.push_back("formatted segments " + std::to_string(formatted));
    // The header byte is listed only if the first segment is formatted and its first sector can be
    // read; otherwise the line is left out.
    if (img.formatted(0, 0)) {
        std::vector<uint8_t> sector(kTapeSectorBytes);
        if (img.read_sector(0, 0, 1, sector)) out.push_back("header byte 56 " + std::to_string(sector[56]));
    }
    for (const CartridgeFault& f : img.faults()) {
        out.push_back("bad track " + std::to_string(f.track) + " segment " + std::to_string(f.segment) +
                      " sector " + std::to_string(f.sector) + " " + kFaultWords[size_t(f.kind)]);
    }
    return out;
}

}  // namespace pcsim::storage
