#pragma once
// The table files' texts and their reader, for the module and its tests.

#include <string>
#include <vector>

#include "modules/hdu_tst/hdu_tst.hpp"

// printf-style formatting into a string.
std::string hdu_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The rows of the drive's section: after the word DRIVE_<drive> and three lines of at most 80
// characters, rows of `width` numbers until a row that does not give them all, at most 500.
std::vector<std::vector<long>> hdu_parse_rows(const std::string& text, int drive, int width);
std::string hdu_bbt_text(int drive, const std::vector<bad_block_entry>& bad);
std::string hdu_set_text(int drive, const std::vector<soft_error_entry>& soft);
