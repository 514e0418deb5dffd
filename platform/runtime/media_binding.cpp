/*
 * Ties a machine's state to the directory it lies in. The directory's resolved path is hashed and
 * compared with the hash in the state header; on a mismatch the drives are set up again and the
 * new path is recorded. A read-only caller is told of the mismatch and nothing is written.
 */
#include "platform/runtime/media_binding.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/storage/drive_media.hpp"

namespace pcsim {
namespace {

std::string real_dir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(dir, ec);
    // When links cannot be resolved, a tidied absolute path stands in, so a name still results.
    if (ec) p = std::filesystem::absolute(dir, ec).lexically_normal();
    return p.string();
}

// FNV-1a; never 0, which marks a state that has no directory recorded.
uint64_t dir_hash(const std::string& dir) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : dir) h = (h ^ c) * 0x100000001b3ull;
    return h ? h : 1;
}

void record(StateHeader& h, const std::string& dir) {
    h.bound_dir_hash = dir_hash(dir);
    std::memset(h.bound_dir, 0, sizeof h.bound_dir);
    // A longer path is cut to leave a final NUL; the hash covers the full path, so comparison is
    // unaffected.
    std::memcpy(h.bound_dir, dir.data(), std::min(dir.size(), sizeof h.bound_dir - 1));
}

}  // namespace

void record_machine_dir(Machine& m) {
    record(m.state().header(), real_dir(m.dir()));
}

MediaBinding bind_media_to_machine_dir(Machine& m, bool read_only) {
    StateHeader& h = m.state().header();
    const std::string here = real_dir(m.dir());
    if (h.bound_dir_hash == dir_hash(here)) return MediaBinding::bound;
    if (read_only) return MediaBinding::foreign;
    const std::string was(h.bound_dir, strnlen(h.bound_dir, sizeof h.bound_dir));
    if (h.bound_dir_hash != 0) {
        std::fprintf(stderr,
                     "pcsim: %s: the state was last used by the machine in %s; its drives are "
                     "taken from this machine's profile again\n",
                     m.dir().c_str(), was.c_str());
    }
    storage::setup_drives(m);
    // Recorded last: if setting up the drives throws, the old binding stays and the next start
    // tries again.
    record(h, here);
    return MediaBinding::rebound;
}

}  // namespace pcsim
