// A SCSI tape image: a raw sparse file of the tape's records in order, record n at n × the block
// length (a filemark's slot stays empty), and its side record (side_record.hpp) describing the
// cartridge and the record map.
//
// Record kinds:
//   cartridge  key 0: medium type, write-protect tab, the density and block length last written,
//              the end of data (records) and a change count bumped by each insert, eject and erase
//   filemarks  key 0: the records below the end of data that are filemarks, ascending (u32 each)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/side_record.hpp"

namespace pcsim::storage {

enum class TapeSideKind : uint16_t { cartridge = 1, filemarks = 2 };

struct [[gnu::packed]] TapeCartridge {
    uint8_t medium_type;  // 04h, 06h, 08h (others: a cartridge no density fits)
    uint8_t protect;      // the write-protect tab
    uint8_t density;      // of the data on the tape (0 while blank)
    uint8_t present;      // the cartridge is in the drive
    uint32_t block_length;
    uint32_t end_of_data;
    uint32_t changes;
};
static_assert(sizeof(TapeCartridge) == 16);
static_assert(offsetof(TapeCartridge, block_length) == 4);
static_assert(offsetof(TapeCartridge, end_of_data) == 8);
static_assert(offsetof(TapeCartridge, changes) == 12);

class TapeImage {
  public:
    // Opens `image_path` and its side record; a missing or damaged one, counts that do not fit or
    // data shorter than the map throw MachineError naming the file.
    explicit TapeImage(std::string image_path, uint32_t* serial = nullptr);
    // Writes a blank cartridge (no data) of `medium_type`.
    static void create(const std::string& image_path, uint8_t medium_type, bool protect);

    const std::string& path() const { return path_; }
    const TapeCartridge& cartridge() const { return c_; }
    const std::vector<uint32_t>& filemarks() const { return marks_; }
    bool is_filemark(uint32_t at) const;
    // The first filemark at or after `from`, or the end of data.
    uint32_t next_filemark(uint32_t from) const;

    bool read_block(uint32_t at, std::span<uint8_t> out);
    // Writes data blocks (or filemarks) from `at`; what followed `at` is gone.
    bool write_blocks(uint32_t at, std::span<const uint8_t> data, uint32_t block_length, uint8_t density);
    bool write_filemarks(uint32_t at, uint32_t count);
    // Ends the data at `from`.
    bool erase(uint32_t from);
    // Erases the whole tape as a bulk eraser does: the drive sees a cartridge change.
    bool bulk_erase();
    void set_present(bool present);
    void set_protect(bool protect);
    // Refreshes from the side record when another process wrote it.
    void refresh();

  private:
    void load();
    void save();
    void truncate_at(uint32_t at);

    std::string path_;
    SideRecord side_;
    TapeCartridge c_{};
    std::vector<uint32_t> marks_;
};

}  // namespace pcsim::storage
