/*
 * Numbers and writes the pictures shown during a run. The hook renders the monitor's picture to a
 * temporary file in the snapshot directory, then drops it as a repeat or renames it to the next
 * number. The count is read from the directory each time and not held in memory, so a later
 * program carries on from the files already there.
 */
#include "platform/runtime/snapshots.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/bios/graphics_screen.hpp"
#include "platform/machine/machine.hpp"
#include "platform/screen/png_writer.hpp"

namespace pcsim {

namespace {

namespace fs = std::filesystem;

std::string name_of(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", n);
    return name;
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void take_snapshot(Machine& m, const std::string& dir) {
    try {
        const int next = next_snapshot_number(dir);
        // The name is longer than eight characters, so the numbering passes over it. Lying in the
        // same directory, it can be renamed into place once fully written.
        const fs::path fresh = fs::path(dir) / (".next-" + std::to_string(m.slot()) + ".png");
        screen::write_png(fresh, monitor_picture(m));
        // The encoder is deterministic: the same picture gives the same bytes.
        if (next > 1 && file_bytes(fresh) == file_bytes(fs::path(dir) / name_of(next - 1))) {
            std::error_code ec;
            fs::remove(fresh, ec);
            return;
        }
        fs::rename(fresh, fs::path(dir) / name_of(next));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcsim: no snapshot: %s\n", e.what());
    }
}

}  // namespace

int next_snapshot_number(const std::string& dir) {
    int highest = 0;
    std::error_code ec;
    // A directory that cannot be opened gives an empty loop through ec, and the answer is then 1.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.size() != 8 || n.compare(4, 4, ".png") != 0) continue;
        // The first non-digit must be the dot at index 4: 0007.png counts as 7, while 00a7.png
        // gives 2 and is skipped.
        if (n.find_first_not_of("0123456789") != 4) continue;
        highest = std::max(highest, std::stoi(n.substr(0, 4)));
    }
    return highest + 1;
}

void install_snapshot_writer(Machine& m, const std::string& dir) {
    m.set_present_hook([&m, dir] { take_snapshot(m, dir); });
}

}  // namespace pcsim
