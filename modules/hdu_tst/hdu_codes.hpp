#pragma once
// The module's rules that need no disk: the task file's status and the adapter's completion status
// as disk status codes, the adapter drive's geometry from its capacity, the compare of a read
// sector against the written pattern, and the random draw.

#include <cstdint>
#include <functional>

// Status register (and, when it has to, the error register read through `error`) to a disk status
// code; a busy status counts as no error.
uint8_t at_status_decode(uint8_t status, const std::function<uint8_t()>& error);

// The additional sense code of fixed-format sense data to a disk status code (BBh above 49h).
uint8_t qba_sense_code_status(uint8_t asc);
// A completion status word to a disk status code; `sense` asks the target for its 18 sense bytes
// (CHECK CONDITION only) and returns them.
uint8_t qba_status_decode(uint16_t status, const std::function<const uint8_t*()>& sense);

struct QbaGeometry {
    uint16_t cylinders;  // the last cylinder after them is the diagnostic one
    uint8_t heads;
    uint8_t sectors;
    int16_t capacity_mb;
};
// From READ CAPACITY's last block: q = last / 1008 cylinders of 16 heads, or q / 4 of 64 heads
// when q is above 1024; 63 sectors; one cylinder less.
QbaGeometry qba_geometry_of(uint32_t last_lba);

// Sector k (from 1) of a track read back against the reference copy: its stamp goes into the
// reference's first three bytes, `phase` carries the pattern's place from sector to sector (start
// it at 0). The offset of the first difference (in the reference copy), or -1.
int hdu_sector_compare(const uint8_t* sector, uint8_t* reference, int cyl, int head, int k,
                       int pattern_length, int& phase, uint8_t* expected, uint8_t* found);
void hdu_stamp(uint8_t* at, int cyl, int head, int sector);

// The next draw (0 to 32767) of the random read's generator.
int hdu_random_next(uint32_t& state);
