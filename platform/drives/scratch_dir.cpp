/*
 * Makes uniquely named directories in a scratch folder beside the diskette root, and deletes each
 * with its contents when its ScratchDir ends.
 */
#include "platform/drives/scratch_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/drives/drive_provision.hpp"
#include "platform/machine/error.hpp"

namespace pcsim::drives {

std::string make_scratch_dir(std::string_view prefix) {
    std::filesystem::path root = diskette_root().parent_path() / "scratch";
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) throw MachineError(root.string() + ": cannot make the scratch directory: " + ec.message());
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so afterwards the pattern itself is the path to
    // return.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw MachineError(pattern + ": cannot make a scratch directory: " + std::strerror(errno));
    return pattern;
}

ScratchDir::~ScratchDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace pcsim::drives
