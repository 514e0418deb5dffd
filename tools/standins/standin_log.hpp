#pragma once
// The stand-ins' log: lines appended to standins.log in the machine's directory, a host file
// outside every drive, so that tests and users see what the outside programs were asked to do.

#include <string>
#include <string_view>
#include <vector>

namespace pcsim::standins {

void log_line(std::string_view line);
// "<NAME> <arguments>" for a stand-in's start (the name alone without arguments).
void log_start(std::string_view name, const std::vector<std::string>& args);

}  // namespace pcsim::standins
