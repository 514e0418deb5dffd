// DOS attribute bits that a host file system cannot hold (hidden, system, archive; read-only for
// directories), kept per host directory in a file named ".dosattr". That name is not a valid 8.3
// name, so DOS never sees the file. One line per entry: "NAME.EXT XX" (hex bits), sorted by name.
// An entry without a line has none of these bits.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/storage/name83.hpp"

namespace pcsim::storage {

constexpr const char* kHostAttrFileName = ".dosattr";

using HostAttrMap = std::map<Name83, uint8_t>;

// The bits kept for the entries of host directory `dir` (an absolute host path).
HostAttrMap load_host_attrs(const std::string& dir);
// Replaces the file; an empty map removes it. False when the host refuses.
bool store_host_attrs(const std::string& dir, const HostAttrMap& attrs);

uint8_t host_attr_bits(const std::string& dir, const Name83& name);
// Sets the bits of one entry (0 drops its line).
bool set_host_attr_bits(const std::string& dir, const Name83& name, uint8_t bits);

}  // namespace pcsim::storage
