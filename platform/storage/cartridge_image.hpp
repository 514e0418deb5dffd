// A floppy-tape cartridge image: a raw sparse file of the tape's sectors, track by track and segment
// by segment (sector R of segment S on track T at ((T × segments + S) × sectors + R - 1) × 1024),
// and its side record (side_record.hpp) describing the cartridge.
//
// Record kinds:
//   cartridge  key 0: kind (DC1000, DC2000), profile code, write-protect tab, read-only, in the
//              drive, the counts (tracks, segments per track, sectors per segment), the tracks
//              servo-written (bit t) and a change count bumped by each insert, eject and erase
//   formatted  key t: the segments of track t that carry IDs (bit s of byte s / 8)
//   fault      key n: a bad sector, "[track T] segment S sector R crc|idcrc|nodata|nodam|noid"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/side_record.hpp"

namespace pcsim::storage {

enum class CartridgeSideKind : uint16_t { cartridge = 1, formatted = 2, fault = 3 };
enum class CartridgeKind : uint8_t { dc1000 = 0, dc2000 = 1 };

inline constexpr uint32_t kTapeSectorBytes = 1024;

// The tape's layout for a profile code (codes above 11 as 11).
struct CartridgeGeometry {
    uint16_t tracks;
    uint16_t segments;
    uint16_t sectors;
    uint16_t rate_kbps;
};
CartridgeGeometry cartridge_geometry(uint8_t profile_code);

struct [[gnu::packed]] FloppyCartridge {
    uint8_t kind;  // CartridgeKind
    uint8_t profile_code;
    uint8_t protect;
    uint8_t read_only;
    uint8_t present;
    uint8_t reserved[3];
    uint16_t tracks;
    uint16_t segments;
    uint16_t sectors;
    uint16_t reserved2;
    uint32_t servo;  // bit t: track t servo-written
    uint32_t changes;
};
static_assert(sizeof(FloppyCartridge) == 24);
static_assert(offsetof(FloppyCartridge, tracks) == 8);
static_assert(offsetof(FloppyCartridge, servo) == 16);
static_assert(offsetof(FloppyCartridge, changes) == 20);

enum class CartridgeFaultKind : uint8_t { crc, idcrc, nodata, nodam, noid };
struct CartridgeFault {
    uint16_t track = 0;
    uint16_t segment = 0;
    uint16_t sector = 0;
    CartridgeFaultKind kind = CartridgeFaultKind::crc;
};
// A bad sector's words; nullopt with `error` set when they are not one.
std::optional<CartridgeFault> parse_cartridge_fault(const std::string& text, std::string* error);

// How a new cartridge is made.
enum class CartridgeMake : uint8_t { blank, servo, formatted };

class CartridgeImage {
  public:
    // Opens `image_path` and its side record; a missing or damaged one, a profile code above 31,
    // counts that do not fit it or data shorter than the formatted segments throw MachineError
    // naming the file.
    explicit CartridgeImage(std::string image_path, uint32_t* serial = nullptr);
    // Writes a new cartridge; a formatted one gets a header segment (track 0 segment 0) whose byte 56
    // is `header_byte56`.
    static void create(const std::string& image_path, CartridgeKind kind, uint8_t profile_code,
                       CartridgeMake make, uint8_t header_byte56, bool protect, bool read_only);
    // True when the side record names a floppy-tape cartridge.
    static bool is_cartridge(const std::string& image_path);

    const std::string& path() const { return path_; }
    const FloppyCartridge& cartridge() const { return c_; }
    bool servo(int track) const { return track >= 0 && track < 32 && (c_.servo >> track & 1); }
    bool formatted(int track, int segment) const;
    const std::vector<CartridgeFault>& faults() const { return faults_; }

    bool read_sector(int track, int segment, int sector, std::span<uint8_t> out);
    bool write_sector(int track, int segment, int sector, std::span<const uint8_t> in);
    // Records the segment's IDs (its sectors keep what they held).
    void format_segment(int track, int segment);
    // Servo-writes the whole tape: every track, no format, no data.
    void write_servo();
    // Erases servo, formats and data, as a bulk eraser does: the drive sees a cartridge change.
    void bulk_erase();
    void set_present(bool present);
    void set_protect(bool protect);
    void add_fault(const std::string& text);
    void clear_faults();
    void refresh();

  private:
    void load();
    void save();
    uint64_t capacity() const;
    uint64_t offset(int track, int segment, int sector) const;

    std::string path_;
    SideRecord side_;
    FloppyCartridge c_{};
    std::vector<std::vector<uint8_t>> formatted_;  // by track
    std::vector<CartridgeFault> faults_;
    std::vector<std::string> fault_texts_;
};

// What `pcsim tape show` prints of a cartridge.
std::vector<std::string> describe_cartridge(CartridgeImage& img);

}  // namespace pcsim::storage
