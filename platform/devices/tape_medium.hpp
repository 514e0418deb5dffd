#pragma once
// A SCSI tape's cartridge as the tape model reaches it: a sequence of records (data blocks of one
// length, and filemarks) ending at the end of data. The image behind it is the storage layer's;
// the runtime hands each tape its medium.

#include <cstdint>
#include <span>

namespace pcsim {

// The densities a cartridge of each medium type takes: 04h QIC-120 (0Fh); 06h also QIC-150 (10h);
// 08h also QIC-525 (11h). Other medium types take none.
inline bool tape_density_fits(uint8_t medium_type, uint8_t density) {
    switch (medium_type) {
        case 0x04:
            return density == 0x0F;
        case 0x06:
            return density == 0x0F || density == 0x10;
        case 0x08:
            return density >= 0x0F && density <= 0x11;
        default:
            return false;
    }
}

class TapeMedium {
  public:
    virtual ~TapeMedium() = default;
    virtual bool present() = 0;
    virtual bool write_protected() = 0;
    virtual uint8_t medium_type() = 0;
    // Bumped by each insertion, removal and bulk erase.
    virtual uint32_t changes() = 0;
    virtual uint32_t end_of_data() = 0;
    // The block length the data on the tape were written with.
    virtual uint32_t block_length() = 0;
    virtual bool is_filemark(uint32_t at) = 0;
    // The first filemark at or after `from`, or the end of data.
    virtual uint32_t next_filemark(uint32_t from) = 0;
    virtual bool read_block(uint32_t at, std::span<uint8_t> out) = 0;
    // Writes whole blocks (or filemarks) at `at`; the data after `at` are gone.
    virtual bool write_blocks(uint32_t at, std::span<const uint8_t> data, uint32_t block_length,
                              uint8_t density) = 0;
    virtual bool write_filemarks(uint32_t at, uint32_t count) = 0;
    virtual bool erase(uint32_t from) = 0;
};

}  // namespace pcsim
