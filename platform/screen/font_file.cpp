#include "platform/screen/font_file.hpp"

#include <zlib.h>

#include <memory>
#include <system_error>

#include "platform/screen/font_error.hpp"

namespace pcsim::screen {
namespace {

// Far above any console font (512 glyphs of 32x32 with a Unicode table are under 100 KiB).
constexpr size_t kMaxFontBytes = 4 << 20;

struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};

}  // namespace

std::vector<uint8_t> read_font_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw FontError("font file not found: " + path.string());
    }
    // gzread passes data that is not gzip through unchanged.
    std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
    if (!file) throw FontError("cannot open font file: " + path.string());
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    for (;;) {
        const int n = gzread(file.get(), chunk, sizeof chunk);
        if (n < 0) throw FontError("corrupt font file: " + path.string());
        if (n == 0) break;
        if (data.size() + static_cast<size_t>(n) > kMaxFontBytes) {
            throw FontError("font file too large: " + path.string());
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

}  // namespace pcsim::screen
