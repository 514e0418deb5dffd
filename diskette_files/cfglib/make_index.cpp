// Writes a CFG library's index (!!CFG.NDX) for the build's library diskette: the entry count, the
// line width (the longest NAME plus 16), one category bit per entry, then the lines ("NAME.EXT"
// padded to 13, a blank, the NAME padded, a newline), and a NUL.
//
//   make_index OUT FILE CATEGORY NAME [FILE CATEGORY NAME...]

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: make_index OUT FILE CATEGORY NAME...\n");
        return 2;
    }
    static const char* const kCategories[] = {"COM", "MEM", "MFC", "MSD", "NET", "NPX",
                                              "PAR", "PTR", "SYS", "VID", "OSE", "OTH"};
    struct Entry {
        std::string file, name;
        unsigned bit;
    };
    std::vector<Entry> entries;
    size_t longest = 0;
    for (int i = 2; i + 2 < argc; i += 3) {
        unsigned bit = 0x800;
        for (unsigned k = 0; k < 12; ++k)
            if (std::string(argv[i + 1]) == kCategories[k]) bit = 1u << k;
        entries.push_back({argv[i], argv[i + 2], bit});
        longest = std::max(longest, entries.back().name.size());
    }
    const size_t width = longest + 16;
    std::string out;
    auto word = [&out](size_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8 & 0xFF);
    };
    word(entries.size());
    word(width);
    for (const Entry& e : entries) word(e.bit);
    for (const Entry& e : entries) {
        std::string line = e.file;
        line.resize(13, ' ');
        line += ' ' + e.name;
        line.resize(width - 1, ' ');
        out += line + '\n';
    }
    out += '\0';
    std::ofstream(argv[1], std::ios::binary) << out;
    return 0;
}
