// Where a medium's file lies. The media area keeps each path relative to the machine directory
// (a path outside it stays absolute), so a machine that is copied or moved finds its own media;
// every open resolves the kept path against the machine directory of the run.
#pragma once

#include <string>
#include <string_view>

#include "platform/storage/media_state.hpp"

namespace pcsim::storage {

// The form to keep for `path` (relative paths are taken from the machine directory): relative when
// it lies in the machine directory, else absolute.
std::string kept_media_path(const std::string& machine_dir, const std::string& path);

// The host path of a kept path; `machine_dir` empty takes a relative path as it stands.
std::string media_host_path(const std::string& machine_dir, std::string_view kept);
std::string media_host_path(const std::string& machine_dir, const MediaState& media);

}  // namespace pcsim::storage
