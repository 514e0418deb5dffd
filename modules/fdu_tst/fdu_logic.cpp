/*
 * Turns drive types, BIOS bytes and boot-sector findings into decisions, from arguments alone and
 * without a port, BIOS or DOS call. The subtest set-up chains fdu_media_of_bios into fdu_geometry,
 * fdu_int13 sends the status of a failed call through fdu_failure, and fdu_boot_read fills the
 * record that the two classification functions judge. The only shared data is the constant
 * geometry table. Results are returned by value, except that fdu_availability clears flags in the
 * caller's subtest table.
 */
#include "modules/fdu_tst/fdu_logic.hpp"

#include <algorithm>
#include <cstring>

#include "testfw/tmtypes.hpp"

namespace {

// The row index equals the state in the first column, and fdu_geometry picks rows by index, so a
// row must not be moved. The last column is a message number: row 3 has 15 sectors, 80 cylinders,
// gap 84 and message 0, "1.2 MB Media in 1.2 MB Drive".
constexpr FduGeometry kStates[7] = {
    {0, 9, 40, 80, 6}, {1, 9, 40, 80, 2}, {2, 9, 40, 80, 1},   {3, 15, 80, 84, 0},
    {4, 9, 80, 80, 3}, {5, 9, 80, 80, 4}, {6, 18, 80, 108, 5},
};

}  // namespace

// The whole byte has to match. A byte not listed gives 0, which fdu_geometry treats as the
// high-density medium of a type 2 or type 4 drive.
int16_t fdu_media_of_bios(uint8_t media_byte) {
    switch (media_byte) {
        case 0x74:
            return 2;
        case 0x15:
            return 3;
        case 0x97:
            return 5;
        case 0x17:
            return 6;
        default:
            return 0;
    }
}

// Types 1 and 3 have one geometry each and ignore bios_media. A type outside 1 to 4 gives row 0,
// whose text is "Media Unestablished".
FduGeometry fdu_geometry(int cmos_type, int16_t bios_media) {
    switch (cmos_type) {
        case 1:
            return kStates[1];
        case 2:
            // Only state 2 selects the 9-sector, 40-cylinder row. States 0 and 3 both end at the
            // 15-sector row.
            return kStates[bios_media == 2 ? 2 : 3];
        case 3:
            return kStates[4];
        case 4:
            // Byte 97h arrives here as 5 and gives 9 sectors; 17h, or a byte that was not
            // recognised, gives 18.
            return kStates[bios_media == 5 ? 5 : 6];
        default:
            return kStates[0];
    }
}

// Looks for an exact match, so the order of the rows has no effect. An unlisted status still gets
// a text and number, so a caller can always report something.
FduFailure fdu_failure(uint8_t status) {
    struct Row {
        uint8_t status;
        int16_t text;
        uint16_t number;
    };
    // In each row the text is the failure number plus 20, and the fall-through pair 42 and 22
    // keeps to this too. AAh and 80h share text 25 and number 5.
    constexpr Row kRows[] = {{0xFF, 21, 1},  {0xE0, 22, 2},  {0xCC, 23, 3},  {0xBB, 24, 4},  {0xAA, 25, 5},
                             {0x80, 25, 5},  {0x40, 27, 7},  {0x20, 28, 8},  {0x11, 29, 9},  {0x10, 30, 10},
                             {0x0B, 31, 11}, {0x0A, 32, 12}, {0x09, 33, 13}, {0x08, 34, 14}, {0x07, 35, 15},
                             {0x06, 36, 16}, {0x05, 37, 17}, {0x04, 38, 18}, {0x03, 39, 19}, {0x02, 40, 20},
                             {0x01, 41, 21}};
    for (const Row& r : kRows) {
        // Status 80h is the one row without an address: fdu_int13 then shows the bare text instead
        // of wrapping it in message 43 with cylinder, head and sector.
        if (r.status == status) return {r.text, r.number, status != 0x80};
    }
    return {42, 22, true};
}

// Flags are only cleared, never set again, so the table must be fresh for each run. With /n,
// subtests 4, 5, 9 and 10 stay on when the program's own drive is tested and 1 to 6 on the other
// drive; /i leaves 1 to 8 on.
void fdu_availability(tm_subtest* subtests, int mode, bool test_drive_is_program_drive) {
    auto off = [subtests](std::initializer_list<int> numbers) {
        // Subtest numbers start at 1 and are turned straight into an index, so the table must stay
        // in number order and hold at least ten entries.
        for (int n : numbers) subtests[n - 1].available = 0;
    };
    if (mode == 0) {
        off({7, 8});
        if (test_drive_is_program_drive) {
            off({1, 2, 3, 6});
        } else {
            off({9, 10});
        }
    } else if (mode == 1) {
        off({9, 10});
    }
}

// Precondition: sector has 512 readable bytes and expected has 32. Fast block compares find the
// run that differs, and only that run is walked byte by byte.
int fdu_compare_sector(const uint8_t* sector, const uint8_t* expected) {
    // Bytes 0-31 against the whole expected pattern, then 24-byte runs against its bytes 8-31; a run
    // that differs is searched for its first differing byte.
    auto first_difference = [&](int from, int length) {
        // fdu_expected_at must agree with the block compare. At offset 60 it gives 8 + 28 % 24 =
        // 12, and the run that starts at 56 compares the same byte: 8 + 4 = 12.
        for (int j = from; j < from + length; ++j)
            if (sector[j] != fdu_expected_at(expected, j)) return j;
        return -1;
    };
    // The first 32 bytes are compared by themselves because bytes 0-2 carry the sector's address
    // and do not repeat later in the sector.
    if (std::memcmp(sector, expected, 32) != 0) return first_difference(0, 32);
    // The 480 bytes after the first 32 make exactly 20 runs of 24, the last starting at 488, so
    // std::min does not shorten a run at this sector size.
    for (int j = 32; j < 512; j += 24) {
        int length = std::min(24, 512 - j);
        if (std::memcmp(sector + j, expected + 8, size_t(length)) != 0) return first_difference(j, length);
    }
    return -1;
}

// Works inward from both ends, both heads at each pair. For 40 cylinders it begins (0,0), (39,0),
// (0,1), (39,1), (1,0), (38,0) and makes 80 visits. An odd count visits the middle cylinder twice
// per head, and a count of zero gives an empty list.
std::vector<std::pair<int, int>> fdu_funnel_order(int cylinders) {
    std::vector<std::pair<int, int>> visits;
    for (int low = 0, high = cylinders - 1; low <= high; ++low, --high) {
        for (int head = 0; head < 2; ++head) {
            visits.emplace_back(low, head);
            visits.emplace_back(high, head);
        }
    }
    return visits;
}

// The order of the tests matters: the status decides first, since a diskette with no address marks
// (02h) may be overwritten and a drive that gives no answer (80h) may not be used. A signed
// diskette is refused only in the program's drive, and only when the program is on it.
bool fdu_scratch_usable(const FduBootRead& r, bool test_drive_is_program_drive) {
    if (r.status == 0x02) return true;
    if (r.status == 0x80) return false;
    if (!r.signature) return true;
    if (!test_drive_is_program_drive) return true;
    return !r.program_found;
}

// fdu_boot_read sets program_found only when the test drive is the program drive, so for the other
// drive the answer is false. fdu_user_disk_back leaves before asking in that case; otherwise its
// prompt loop would not end.
bool fdu_is_system_disk(const FduBootRead& r) {
    if (r.status == 0x80) return r.program_found;
    if (r.status == 0x02) return false;
    return r.signature && r.program_found;
}
