// The module's disk-free rules as tables: status decoding, the adapter's status map, the geometry
// from a capacity, the compare's offsets and the random draw.

#include "modules/hdu_tst/hdu_codes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HduCodes, TaskFileStatusAndErrorPairs) {
    struct Case {
        uint8_t status, error, code;
        bool reads_error;
    };
    const Case cases[] = {
        {0x50, 0xFF, 0x00, false},  // ready, seek complete: whatever the error register holds
        {0x51, 0x11, 0x02, true},   // the lowest set bit decides
        {0x51, 0x00, 0xE0, true},  {0x80, 0x00, 0x00, false},  // busy counts as no error
        {0x70, 0x00, 0xCC, false}, {0x10, 0x00, 0xAA, false}, {0x40, 0x00, 0x40, false},
        {0x54, 0x00, 0x11, false}, {0x51, 0x40, 0x10, true},  {0x51, 0x80, 0x0A, true},
        {0x51, 0x10, 0x04, true},  {0x51, 0x04, 0x01, true},  {0x51, 0x08, 0xBB, true},
        {0x51, 0x02, 0x40, true},
    };
    for (const Case& c : cases) {
        int reads = 0;
        uint8_t code = at_status_decode(c.status, [&] {
            ++reads;
            return c.error;
        });
        EXPECT_EQ(code, c.code) << std::hex << int(c.status) << "/" << int(c.error);
        EXPECT_EQ(reads, c.reads_error ? 1 : 0) << std::hex << int(c.status);
    }
}

TEST(HduCodes, AdapterStatusWordsAndSense) {
    struct Case {
        uint16_t status;
        uint8_t sense0, asc, code;
    };
    const Case cases[] = {
        {0x0000, 0x70, 0x00, 0x00}, {0x1100, 0x70, 0x00, 0x80}, {0x0B00, 0x70, 0x00, 0x01},
        {0x1F00, 0x70, 0x00, 0x80}, {0x3000, 0x70, 0x00, 0xBB}, {0x0002, 0x70, 0x11, 0x10},
        {0x0002, 0xF0, 0x11, 0x10},  // the valid bit set: still response code 70h
        {0x0002, 0x71, 0x11, 0xBB},  // deferred errors are not decoded
        {0x0002, 0x70, 0x4A, 0xBB},  // past the table's 74 codes
        {0x0002, 0x70, 0x47, 0x10}, {0x0002, 0x70, 0x13, 0x02}, {0x0002, 0x70, 0x1E, 0x11},
        {0x0002, 0x70, 0x04, 0xAA}, {0x0008, 0x70, 0x00, 0xBB},  // target busy
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> sense(18, 0);
        sense[0] = c.sense0;
        sense[12] = c.asc;
        int asked = 0;
        uint8_t code = qba_status_decode(c.status, [&] {
            ++asked;
            return sense.data();
        });
        EXPECT_EQ(code, c.code) << std::hex << c.status << " asc " << int(c.asc);
        EXPECT_EQ(asked, c.status == 0x0002 ? 1 : 0) << "sense only for CHECK CONDITION";
    }
}

TEST(HduCodes, GeometryOnBothSidesOf1025Cylinders) {
    QbaGeometry small = qba_geometry_of(1032192);
    EXPECT_EQ(small.heads, 16);
    EXPECT_EQ(small.cylinders, 1023);
    EXPECT_EQ(small.capacity_mb, 503);
    QbaGeometry large = qba_geometry_of(1033200);
    EXPECT_EQ(large.heads, 64);
    EXPECT_EQ(large.cylinders, 255);
    EXPECT_EQ(large.capacity_mb, 502);
    EXPECT_EQ(qba_geometry_of(41327).capacity_mb, 19);
}

TEST(HduCodes, CompareOffsetsFollowThePatternsPhase) {
    // "39CE7" repeats every 5 digits: sector 2's pattern starts 512 mod 5 = 2 bytes further on.
    const uint8_t cycle[5] = {0x39, 0xCE, 0x73, 0x9C, 0xE7};
    std::vector<uint8_t> track(2 * 512);
    for (size_t i = 0; i < track.size(); ++i) track[i] = cycle[i % 5];
    uint8_t reference[550];
    for (size_t i = 0; i < sizeof reference; ++i) reference[i] = track[i];
    for (int k = 1; k <= 2; ++k) hdu_stamp(&track[size_t(k - 1) * 512], 700, 3, k);
    track[512 + 10] ^= 0xFF;
    int phase = 0;
    uint8_t want = 0, got = 0;
    EXPECT_EQ(hdu_sector_compare(&track[0], reference, 700, 3, 1, 5, phase, &want, &got), -1);
    EXPECT_EQ(hdu_sector_compare(&track[512], reference, 700, 3, 2, 5, phase, &want, &got), 12)
        << "byte 10 of sector 2";
    EXPECT_EQ(got, uint8_t(want ^ 0xFF));
    // A stamp naming another place: offset 0 to 2. Cylinder 700 keeps bits 8-9 in byte 2.
    phase = 0;
    EXPECT_EQ(hdu_sector_compare(&track[0], reference, 700, 4, 1, 5, phase, &want, &got), 1);
    EXPECT_EQ(track[2], uint8_t(((700 >> 2) & 0xC0) | 1));
}

TEST(HduCodes, TheRandomDrawIsTheSeededLinearCongruentialSequence) {
    uint32_t state = 1;
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(hdu_random_next(state));
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500}));
}

}  // namespace
