/*
 * Resolves the profile's choice of output file to a host path under the machine directory.
 */
#include "platform/devices/capture_file.hpp"

#include <filesystem>

#include "platform/machine/profile.hpp"

namespace pcsim {

std::string capture_file_path(const ProfileTable& t, const std::string& machine_dir,
                              const std::string& default_name) {
    std::string name = t.get_string("capture", default_name);
    std::filesystem::path p(name);
    bool outside = name.empty() || p.is_absolute();
    // Whole components are compared, so "a..b" passes, while "x/../y" is refused although it would
    // stay inside.
    for (const auto& part : p) outside = outside || part == "..";
    if (outside) t.fail("capture", "expected a file inside the machine directory, not \"" + name + "\"");
    return (std::filesystem::path(machine_dir) / p).string();
}

}  // namespace pcsim
