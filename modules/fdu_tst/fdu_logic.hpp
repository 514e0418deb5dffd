#pragma once
// The diskette module's rules that need no machine: media states and geometry, BIOS status to
// failure, subtest availability, the compare cycle, the funnel order, the random numbers and the
// diskette classification.

#include <cstdint>
#include <utility>
#include <vector>

struct tm_subtest;

// Media states 0-6 and what they mean.
struct FduGeometry {
    int16_t state;
    int16_t sectors;
    int16_t cylinders;
    int16_t gap;
    int16_t message;
};
// The media state the BIOS's byte 0040:0090 + drive names (74h 2, 15h 3, 97h 5, 17h 6, else 0).
int16_t fdu_media_of_bios(uint8_t media_byte);
// The geometry of a CMOS drive type with the media state the BIOS found.
FduGeometry fdu_geometry(int cmos_type, int16_t bios_media);

// A BIOS status's text message and failure number; `address`: the text carries C-H-S.
struct FduFailure {
    int16_t text;
    uint16_t number;
    bool address;
};
FduFailure fdu_failure(uint8_t status);

// Clears the available flags of the subtests a mode (0 /n, 1 /i) does not run.
void fdu_availability(tm_subtest* subtests, int mode, bool test_drive_is_program_drive);

// The 8-byte sector pattern and the test data of a sector: bytes 0-2 cylinder, head, CL byte.
inline constexpr uint8_t kFduPattern[8] = {0x00, 0xFF, 0xB6, 0xD9, 0xB6, 0xD9, 0xFF, 0x00};
inline uint8_t fdu_cl_byte(int cylinder, int sector) {
    return uint8_t(sector + ((cylinder >> 2) & 0xC0));
}
// The offset of the first byte of a 512-byte sector that differs from the 32-byte expected
// pattern (bytes 0-31, then 8-31 over and over), or -1.
int fdu_compare_sector(const uint8_t* sector, const uint8_t* expected);
inline uint8_t fdu_expected_at(const uint8_t* expected, int j) {
    return expected[j < 32 ? j : 8 + (j - 32) % 24];
}

// Funnel seek's visits: (cylinder, head) in order.
std::vector<std::pair<int, int>> fdu_funnel_order(int cylinders);

// The module's generator: seed = seed * 1103515245 + 12345; (seed >> 16) & 7FFFh.
struct FduRandom {
    uint32_t seed = 0;
    int next() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7FFF);
    }
    // 1 to n - 1.
    int range(int n) { return next() % (n - 1) + 1; }
};

// The boot-sector read of a diskette as the classification sees it.
struct FduBootRead {
    uint8_t status;
    bool signature;      // 55h AAh in bytes 510 and 511
    bool program_found;  // argv[0] found by DOS (only asked when it matters)
};
// May the diskette be used as scratch in the test drive?
bool fdu_scratch_usable(const FduBootRead& r, bool test_drive_is_program_drive);
// Is it the system diskette? A program drive whose read answers 80h while DOS finds the program is
// a host-directory program diskette: it counts as the system diskette.
bool fdu_is_system_disk(const FduBootRead& r);
