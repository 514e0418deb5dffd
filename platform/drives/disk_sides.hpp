#pragma once
// The side records of the machine's [[disk]] images (storage/disk_side.hpp): their kind and
// geometry from the profile's disk, and a new ESDI disk's factory format.

#include <string>

#include "platform/devices/disk_spec.hpp"
#include "platform/storage/disk_side.hpp"

namespace pcsim::drives {

storage::SideMedium side_medium(DiskKind kind);
storage::SideDiskGeometry side_geometry(const DiskSpec& disk);

// A new image's side record: none, but for an ESDI disk whose manufacturer's defects are flagged in
// their slots. A side record left beside a missing image goes first.
void make_new_disk_side(const std::string& image_path, const DiskSpec& disk);

}  // namespace pcsim::drives
