// Reading a console font file, plain or gzip-compressed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pcsim::screen {

// The file's contents, decompressed when it is gzip data. Throws FontError when the file is missing,
// unreadable, corrupt or larger than a font can be.
std::vector<uint8_t> read_font_file(const std::filesystem::path& path);

}  // namespace pcsim::screen
