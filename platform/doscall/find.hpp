// Find first and find next (4Eh, 4Fh), and the disk transfer area they fill (1Ah, 2Fh).
//
// A search's record is the DTA as DOS fills it, held by the caller: each call copies it into
// the transfer area, points the DTA there, calls, copies it back and puts the program's DTA back,
// so the program's own DTA is left as it was and searches may interleave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/doscall/result.hpp"
#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

struct [[gnu::packed]] FindData {
    uint8_t search[21];  // 00h DOS's own record of the search
    uint8_t attr;        // 15h
    uint16_t time;       // 16h
    uint16_t date;       // 18h
    uint32_t size;       // 1Ah
    char name[13];       // 1Eh "NAME.EXT", NUL-terminated
};
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, attr) == 0x15);
static_assert(offsetof(FindData, time) == 0x16);
static_assert(offsetof(FindData, date) == 0x18);
static_assert(offsetof(FindData, size) == 0x1A);
static_assert(offsetof(FindData, name) == 0x1E);

// The first entry that matches `pattern` with `attributes` (hidden, system, directory, volume).
Error find_first(std::string_view pattern, uint8_t attributes, FindData& data);
// The next entry of the search in `data`: no_more_files after the last.
Error find_next(FindData& data);

FarPtr get_dta();
void set_dta(FarPtr dta);

}  // namespace pcsim::doscall
