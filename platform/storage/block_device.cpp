/*
 * Moves whole sectors between a caller's buffer and the host file behind a medium. Each read and
 * write first goes through open_image, which keeps the descriptor while the path stays the same
 * and replaces it otherwise, so a swapped medium is followed without a separate call. The
 * MediaState is held by reference, and its generation counter tells other users of the same medium
 * about writes.
 */
#include "platform/storage/block_device.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/storage/media_path.hpp"

namespace pcsim::storage {
namespace {

// The sum is taken in 64 bits so that a high `lba` cannot wrap back into range. On 720 sectors,
// lba 719 with 1024 bytes gives 721 and fails.
bool in_range(uint32_t lba, size_t bytes, uint32_t total) {
    const uint64_t count = bytes / kSectorSize;
    return bytes % kSectorSize == 0 && uint64_t{lba} + count <= total;
}

}  // namespace

BlockDevice::~BlockDevice() {
    close_image();
}

void BlockDevice::close_image() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // An empty path keeps open_image from matching a descriptor that is gone.
    open_path_.clear();
}

IoStatus BlockDevice::open_image() {
    if (!present()) return IoStatus::not_ready;
    const std::string path = media_host_path(machine_dir_, media_);
    if (path.empty()) return IoStatus::not_ready;
    if (fd_ >= 0 && path == open_path_) return IoStatus::ok;
    close_image();
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    read_only_ = false;
    // Only a refusal of write access is retried read-only; other errors, such as a missing file,
    // end as not_ready.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        read_only_ = true;
    }
    if (fd_ < 0) return IoStatus::not_ready;
    open_path_ = path;
    return IoStatus::ok;
}

IoStatus BlockDevice::read(uint32_t lba, std::span<uint8_t> out) {
    if (IoStatus s = open_image(); s != IoStatus::ok) return s;
    if (!in_range(lba, out.size(), total_sectors())) return IoStatus::sector_not_found;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(lba) * kSectorSize + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the file ends before the medium does, which counts as a fault.
        if (n <= 0) return IoStatus::read_fault;
        done += static_cast<size_t>(n);
    }
    return IoStatus::ok;
}

IoStatus BlockDevice::write(uint32_t lba, std::span<const uint8_t> in, uint32_t* generation_before) {
    if (IoStatus s = open_image(); s != IoStatus::ok) return s;
    if (write_protected() || read_only_) return IoStatus::write_protected;
    if (!in_range(lba, in.size(), total_sectors())) return IoStatus::sector_not_found;
    // The bump follows the checks, so a refused write leaves the counter alone, and precedes the
    // data, so a write that fails halfway still counts.
    const uint32_t before = bump_media_generation(media_);
    if (generation_before) *generation_before = before;
    size_t done = 0;
    while (done < in.size()) {
        const ssize_t n = ::pwrite(fd_, in.data() + done, in.size() - done,
                                   static_cast<off_t>(lba) * kSectorSize + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return IoStatus::write_fault;
        done += static_cast<size_t>(n);
    }
    return IoStatus::ok;
}

bool BlockDevice::take_media_change() {
    const std::string path = media_host_path(machine_dir_, media_);
    bool changed = path != seen_path_;
    seen_path_ = path;
    if (media_.changed) {
        media_.changed = 0;
        changed = true;
    }
    // A swap may keep the same path, which open_image would not notice; closing forces a fresh
    // open.
    if (changed) close_image();
    return changed;
}

}  // namespace pcsim::storage
