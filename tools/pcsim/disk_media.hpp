#pragma once
// The media actions of pcsim disk: put a diskette into a machine's drive, take it out, set its
// write-protect tab. They change the machine's media area, which every later run of the machine
// sees (until its next power-on takes the profile's media again); a running machine is locked.

#include <span>
#include <string>
#include <string_view>

#include "tools/pcsim/cli.hpp"

namespace pcsim::tool {

bool is_media_action(std::string_view action);
int run_media_action(Invocation& inv, std::string_view action, std::span<const std::string> args);

}  // namespace pcsim::tool
