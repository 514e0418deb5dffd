/*
 * Converts image paths between a stored form and one the host can open. A path below the machine's
 * directory is stored relative to it, so it still works after that directory moves; others outside
 * it stay absolute.
 */
#include "platform/storage/media_path.hpp"

#include <cstring>
#include <filesystem>

namespace pcsim::storage {
namespace {

namespace fs = std::filesystem;

// `path` below `dir` as a relative path without "..", or empty.
std::string inside(const fs::path& path, const fs::path& dir) {
    // The comparison goes by path components: below /m/pc, /m/pc/a.img gives a.img, while
    // /m/pc2/a.img gives ../pc2/a.img and is refused.
    fs::path rel = path.lexically_relative(dir);
    if (rel.empty() || rel == "." || *rel.begin() == "..") return {};
    return rel.string();
}

}  // namespace

std::string kept_media_path(const std::string& machine_dir, const std::string& path) {
    if (path.empty()) return path;
    const fs::path given = fs::path(path).lexically_normal();
    if (path[0] != '/') return given.string();
    std::error_code ec;
    const fs::path dir = fs::absolute(machine_dir, ec).lexically_normal();
    if (ec) return given.string();
    // Tried before links are resolved, so an image reached through a link inside the directory
    // keeps its relative name.
    if (std::string rel = inside(given, dir); !rel.empty()) return rel;
    // Through links: the same places by their real names.
    const fs::path real_dir = fs::weakly_canonical(dir, ec);
    if (ec) return given.string();
    const fs::path real_path = fs::weakly_canonical(given, ec);
    if (ec) return given.string();
    if (std::string rel = inside(real_path, real_dir); !rel.empty()) return rel;
    return given.string();
}

std::string media_host_path(const std::string& machine_dir, std::string_view kept) {
    if (kept.empty() || kept[0] == '/' || machine_dir.empty()) return std::string(kept);
    return machine_dir + "/" + std::string(kept);
}

std::string media_host_path(const std::string& machine_dir, const MediaState& media) {
    // strnlen stops at the array's end, so a path that fills it without a terminator is not
    // overrun.
    return media_host_path(
        machine_dir, std::string_view(media.image_path, strnlen(media.image_path, sizeof media.image_path)));
}

}  // namespace pcsim::storage
