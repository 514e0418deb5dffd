// The texts of the table files and their reader.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "modules/hdu_tst/hdu_tables.hpp"

// Writes the bad block and soft error tables as text and reads such text back as rows of numbers.
// Writers and reader share one layout: a DRIVE_n line, a title, the column heads, then one line
// per entry with the LBA fourth. The formatter they use cuts its result at 255 characters.
std::string hdu_format(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// The marker must match as a whole word, so DRIVE_1 does not find DRIVE_10. Reading ends quietly
// at the first word that is not a fitting number, such as the next drive's marker; complete rows
// are kept and a partial one is dropped.
std::vector<std::vector<long>> hdu_parse_rows(const std::string& text, int drive, int width) {
    std::vector<std::vector<long>> rows;
    std::istringstream in(text);
    std::string word, want = "DRIVE_" + std::to_string(drive);
    bool found = false;
    while (in >> word) {
        if (word == want) {
            found = true;
            break;
        }
    }
    if (!found) return rows;
    std::string line;
    // Passes over the rest of the marker line, the title and the column heads.
    for (int i = 0; i < 3; ++i) {
        if (!std::getline(in, line)) return rows;
        if (line.size() > 80) line.resize(80);
    }
    while (rows.size() < size_t(kTableEntries)) {
        std::vector<long> row;
        for (int i = 0; i < width; ++i) {
            if (!(in >> word)) return rows;
            char* end = nullptr;
            long v = std::strtol(word.c_str(), &end, 10);
            // Column 3, the LBA, may use 32 bits and the others 16: 70000 is accepted there but
            // ends the reading in column 0.
            bool fits = i == 3 ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= INT16_MIN && v <= INT16_MAX);
            if (*end != '\0' || word.empty() || !fits) return rows;
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// An empty list still yields the three heading lines, which hdu_parse_rows reads as no rows.
std::string hdu_bbt_text(int drive, const std::vector<bad_block_entry>& bad) {
    std::string t = "DRIVE_" + std::to_string(drive) + "\r\n";
    t += "                       BAD    BLOCK   TABLE \r\n";
    t += hdu_format("%8s%8s%11s%20s%14s", "CYLINDER", "HEAD", "SECTOR", "LBA", "ERROR CODE") + "\r\n";
    for (const bad_block_entry& e : bad) {
        t += hdu_format("%8d%8d%11d%20ld%14d ", e.cylinder, e.head, e.sector, long(e.lba), e.error_code) +
             "\r\n";
    }
    return t;
}

// Rows have six columns here against five in the bad block table, so the reader's width must be 6.
// The wider first column does not matter to it, since it splits on white space.
std::string hdu_set_text(int drive, const std::vector<soft_error_entry>& soft) {
    std::string t = "DRIVE_" + std::to_string(drive) + "\r\n";
    t += "                       SOFT    BAD    BLOCK   TABLE \r\n";
    t += hdu_format("%10s%8s%11s%20s%14s%8s", "CYLINDER", "HEAD", "SECTOR", "LBA", "ERROR CODE", "RETRY") +
         "\r\n";
    for (const soft_error_entry& e : soft) {
        t += hdu_format("%10d%8d%11d%20ld%14d%8d ", e.cylinder, e.head, e.sector, long(e.lba), e.error_code,
                        e.retry_count) +
             "\r\n";
    }
    return t;
}
