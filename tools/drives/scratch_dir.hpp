#pragma once
// Throw-away directories for tests and benchmarks that make machines. They sit in the build tree,
// on the file system of the program diskettes, so a new machine's diskettes are hard links there
// rather than copies.

#include <string>
#include <string_view>

namespace pcsim::drives {

// Makes <build>/scratch/<prefix>-XXXXXX and returns its path; throws MachineError when it cannot.
std::string make_scratch_dir(std::string_view prefix);

}  // namespace pcsim::drives
