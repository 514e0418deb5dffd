// Whole screens compared cell by cell with the expected screens kept in tests/screens/: the
// characters (as UTF-8 between bars) and the attributes (run-length, in hex) of every row, and the
// cursor. With EISA_UPDATE_SCREENS=1 in the environment the screens seen are written there instead,
// to be reviewed before they are committed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios/text_screen.hpp"
#include "platform/screen/screen_text.hpp"

namespace golden {

inline std::string cells(pcsim::Machine& m) {
    return pcsim::screen::screen_cells_dump(pcsim::current_text_screen(m));
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each line of the dump that differs, named by its screen row and what it holds.
inline std::string differences(const std::string& expected, const std::string& seen) {
    const std::vector<std::string> e = lines_of(expected), s = lines_of(seen);
    std::string out;
    for (size_t i = 0; i < std::max(e.size(), s.size()); ++i) {
        const std::string a = i < e.size() ? e[i] : "<none>", b = i < s.size() ? s[i] : "<none>";
        if (a == b) continue;
        const std::string where =
            i == 0 ? "header"
                   : "row " + std::to_string((i - 1) / 2) + (i % 2 ? " characters" : " attributes");
        out += where + "\n  expected " + a + "\n  seen     " + b + "\n";
    }
    return out;
}

// A screen's cells (as cells() gives them) against tests/screens/<name>.txt.
inline void expect_cells(const std::string& seen, const std::string& name) {
    const std::string path = std::string(MAINMENU_SCREENS_DIR) + "/" + name + ".txt";
    const char* update = std::getenv("EISA_UPDATE_SCREENS");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << seen;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; EISA_UPDATE_SCREENS=1 writes it. The screen:\n" << seen;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(expected == seen) << name << " differs from " << path << ":\n" << differences(expected, seen);
}

// The machine's screen against tests/screens/<name>.txt.
inline void expect_screen(pcsim::Machine& m, const std::string& name) {
    expect_cells(cells(m), name);
}

}  // namespace golden
