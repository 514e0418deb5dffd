/*
 * Fills and empties the shared record of one drive's medium with ordinary stores, then bumps the
 * generation, the one field touched atomically here, as the last step.
 */
#include "platform/storage/media_state.hpp"

#include <atomic>
#include <cstring>

namespace pcsim::storage {
namespace {

// The address of the counter without forming a reference to a packed member.
uint32_t* generation_word(MediaState& media) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(&media) + offsetof(MediaState, generation));
}

}  // namespace

uint32_t media_generation(const MediaState& media) {
    return std::atomic_ref<uint32_t>(*generation_word(const_cast<MediaState&>(media))).load();
}

uint32_t bump_media_generation(MediaState& media) {
    return std::atomic_ref<uint32_t>(*generation_word(media)).fetch_add(1);
}

bool insert_medium(MediaState& media, std::string_view image_path, const DiskGeometry& geometry,
                   bool write_protected) {
    // The field needs room for the NUL, so 255 bytes fit and 256 do not; refusing before the first
    // store leaves the old medium's record intact.
    if (image_path.size() >= sizeof(media.image_path)) return false;
    std::memset(media.image_path, 0, sizeof(media.image_path));
    std::memcpy(media.image_path, image_path.data(), image_path.size());
    media.present = 1;
    media.write_protected = write_protected ? 1 : 0;
    media.cylinders = geometry.cylinders;
    media.heads = geometry.heads;
    media.sectors_per_track = geometry.sectors_per_track;
    media.bytes_per_sector = kSectorSize;
    media.total_sectors = geometry.total_sectors;
    media.changed = 1;
    ++media.events;
    bump_media_generation(media);
    return true;
}

void eject_medium(MediaState& media) {
    // Path and geometry stay behind from the last medium; `present` alone says that the drive is
    // empty.
    media.present = 0;
    media.changed = 1;
    ++media.events;
    bump_media_generation(media);
}

}  // namespace pcsim::storage
