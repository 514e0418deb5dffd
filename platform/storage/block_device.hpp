// Sector access to the image named by a MediaState. DOS's FAT engine and the disk BIOS both go
// through this, so they see the same sectors. The image file is opened on first use and opened
// again whenever the medium's path changes; a relative path is taken from the machine directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/storage/media_state.hpp"

namespace pcsim::storage {

enum class IoStatus : uint8_t {
    ok,
    not_ready,         // no medium, or the image cannot be opened
    write_protected,   // write-protect tab set, or the image is read-only on the host
    sector_not_found,  // address beyond the medium
    read_fault,        // host read failed or came back short
    write_fault,       // host write failed or came back short
};

class BlockDevice {
  public:
    // `machine_dir`: the directory a relative path of the medium is taken from (the machine's; empty
    // for a medium that names its image by an absolute path).
    BlockDevice(MediaState& media, std::string machine_dir)
        : media_(media), machine_dir_(std::move(machine_dir)) {}
    ~BlockDevice();
    BlockDevice(const BlockDevice&) = delete;
    BlockDevice& operator=(const BlockDevice&) = delete;

    // Reads out.size() / kSectorSize whole sectors starting at `lba`.
    IoStatus read(uint32_t lba, std::span<uint8_t> out);
    // Writes in.size() / kSectorSize whole sectors starting at `lba` and bumps the medium's
    // generation once. `generation_before` receives the counter's value before that bump, so a
    // cache can tell its own writes from foreign ones.
    IoStatus write(uint32_t lba, std::span<const uint8_t> in, uint32_t* generation_before = nullptr);

    bool present() const { return media_.present != 0; }
    bool write_protected() const { return media_.write_protected != 0; }
    uint32_t total_sectors() const { return media_.total_sectors; }
    uint32_t generation() const { return media_generation(media_); }

    // True once after the medium was swapped: the image path differs from the one last seen
    // here, or the changed line is up. Lowers the changed line, as a driver that reads it does.
    bool take_media_change();

    MediaState& media() { return media_; }

  private:
    IoStatus open_image();
    void close_image();

    MediaState& media_;
    const std::string machine_dir_;
    int fd_ = -1;
    bool read_only_ = false;
    std::string open_path_;  // the path fd_ belongs to
    std::string seen_path_;  // the path take_media_change last saw
};

}  // namespace pcsim::storage
