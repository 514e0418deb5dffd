#pragma once
// The blocks of a disk's medium as the disk models reach them. The medium itself (the image, the
// record DOS shares) is the storage layer's; the runtime hands each disk its medium.

#include <cstdint>
#include <span>

namespace pcsim {

class DiskMedium {
  public:
    virtual ~DiskMedium() = default;
    virtual bool present() const = 0;
    // Whole 512-byte blocks from `lba`; false when the image cannot give or take them.
    virtual bool read(uint32_t lba, std::span<uint8_t> out) = 0;
    virtual bool write(uint32_t lba, std::span<const uint8_t> in) = 0;
};

}  // namespace pcsim
