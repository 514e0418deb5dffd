// The side record of an image medium: IMAGE.side beside the image holds what a plain image (the
// medium's 512-byte sectors in order) has no place for. Absent, the medium is the plain image; the
// file goes when its last record goes.
//
// The file, little-endian:
//   header   magic "PCSIMSID", version (u16), medium kind (u16), header bytes (u32, 16)
//   records  to the end of the file, each: kind (u16), reserved (u16), length (u32), key (u64),
//            then `length` bytes
//
// A record is named by its kind and key. Putting a record of the length it has is one write in
// place; a new record is one write at the end; removing one, or changing its length, writes a new
// file renamed over the old. The medium models of each kind (disk_side.hpp for hard disks) give
// their records' meaning and check their places.
//
// Several processes of one machine use one side record in turn: the machine keeps a serial number
// for each medium (`serial`), bumped by every write here, and a process that sees it moved reads
// the file again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pcsim::storage {

inline constexpr char kSideMagic[8] = {'P', 'C', 'S', 'I', 'M', 'S', 'I', 'D'};
inline constexpr uint16_t kSideVersion = 1;
inline constexpr uint32_t kSideHeaderBytes = 16;
inline constexpr uint32_t kSideRecordHeaderBytes = 16;
inline constexpr uint32_t kSideMaxRecordBytes = 1u << 20;

// Medium kinds. Diskettes, tapes and the MCA disks add theirs.
// `any` opens a side record of whatever kind its file says.
enum class SideMedium : uint16_t {
    any = 0,
    scsi_disk = 1,
    tf_disk = 2,
    tf_esdi_disk = 3,
    mca_esdi_disk = 4,
    diskette = 5,
    scsi_tape = 6,
    floppy_tape = 7
};

struct [[gnu::packed]] SideFileHeader {
    char magic[8];
    uint16_t version;
    uint16_t medium;
    uint32_t header_bytes;
};
static_assert(sizeof(SideFileHeader) == kSideHeaderBytes);
static_assert(offsetof(SideFileHeader, version) == 8);
static_assert(offsetof(SideFileHeader, medium) == 10);
static_assert(offsetof(SideFileHeader, header_bytes) == 12);

struct [[gnu::packed]] SideRecordHeader {
    uint16_t kind;
    uint16_t reserved;
    uint32_t length;
    uint64_t key;
};
static_assert(sizeof(SideRecordHeader) == kSideRecordHeaderBytes);
static_assert(offsetof(SideRecordHeader, length) == 4);
static_assert(offsetof(SideRecordHeader, key) == 8);

// IMAGE.side for an image path.
std::string side_path(const std::string& image_path);

class SideRecord {
  public:
    using Name = std::pair<uint16_t, uint64_t>;  // kind, key

    // Reads the side record of `image_path` (none: an empty record of `medium`). A damaged file
    // (magic, version, lengths) throws MachineError naming its path. `serial`, when given, is the
    // machine's shared serial number of this medium.
    SideRecord(std::string image_path, SideMedium medium, uint32_t* serial = nullptr);

    const std::string& path() const { return path_; }
    // True when the file exists (some record departs from the plain image).
    bool exists();
    uint16_t medium();

    // The record's bytes, or nullptr when there is none.
    const std::vector<uint8_t>* get(uint16_t kind, uint64_t key);
    // Every record of a kind, in key order.
    std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>> all(uint16_t kind);
    // Every record, in (kind, key) order.
    const std::map<Name, std::vector<uint8_t>>& records();

    // Writes a record (throws MachineError when the file cannot be written).
    void put(uint16_t kind, uint64_t key, std::span<const uint8_t> bytes);
    // Removes a record; the file goes with its last one.
    void erase(uint16_t kind, uint64_t key);
    // Removes every record: the medium is its plain image again.
    void clear();

  private:
    void refresh();
    void load();
    void rewrite();
    void wrote();
    [[noreturn]] void fail(const std::string& why) const;

    std::string path_;
    uint16_t medium_;
    uint32_t* serial_;
    uint32_t seen_serial_ = 0;
    bool exists_ = false;
    uint64_t file_bytes_ = 0;
    std::map<Name, std::vector<uint8_t>> records_;
    std::map<Name, uint64_t> offsets_;  // where each record's bytes start in the file
};

}  // namespace pcsim::storage
