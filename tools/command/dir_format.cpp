/*
 * Builds the text of a directory listing from single entries and totals. The functions return
 * lines without a line end and share no state, so the caller does the counting, the line breaks
 * and the five-column layout.
 */
#include "tools/command/dir_format.hpp"

#include <cstdio>

namespace pcsim::command {

namespace {

bool is_dot_entry(const std::string& name) {
    return name == "." || name == "..";
}

}  // namespace

std::string dir_entry_line(const DirEntry& e) {
    std::string base = e.name, ext;
    // "." and ".." must skip the split, or their dots would be taken for the start of an
    // extension.
    if (size_t dot = e.name.find('.'); dot != std::string::npos && !is_dot_entry(e.name)) {
        base = e.name.substr(0, dot);
        ext = e.name.substr(dot + 1);
    }
    char size[16];
    if (e.attr & attr::directory) {
        std::snprintf(size, sizeof size, " <DIR>    ");
    } else {
        std::snprintf(size, sizeof size, "%10u", unsigned(e.size));
    }
    // Date 0x1621 unpacks to month 1, day 1 and year 11 after 1980, shown as 01-01-91.
    unsigned month = (e.date >> 5) & 15, day = e.date & 31, year = (1980 + (e.date >> 9)) % 100;
    unsigned hour = e.time >> 11, minute = (e.time >> 5) & 63;
    // Taken before hour is reduced: 12 gives p, then 12 % 12 = 0 is shown as 12.
    char half = hour >= 12 ? 'p' : 'a';
    hour %= 12;
    if (hour == 0) hour = 12;
    char line[64];
    std::snprintf(line, sizeof line, "%-8.8s %-3.3s%s %02u-%02u-%02u  %2u:%02u%c", base.c_str(), ext.c_str(),
                  size, month, day, year, hour, minute, half);
    return line;
}

std::string dir_wide_cell(const DirEntry& e) {
    std::string cell = (e.attr & attr::directory) ? "[" + e.name + "]" : e.name;
    // An 8.3 name in brackets has at most 14 characters, so a blank still separates the cells.
    cell.resize(15, ' ');
    return cell;
}

std::string dir_count_line(unsigned files, uint64_t bytes) {
    char line[64];
    std::snprintf(line, sizeof line, "%9u file(s) %10llu bytes", files, (unsigned long long)bytes);
    return line;
}

std::string dir_free_line(uint64_t bytes_free) {
    char line[64];
    std::snprintf(line, sizeof line, "%28llu bytes free", (unsigned long long)bytes_free);
    return line;
}

}  // namespace pcsim::command
