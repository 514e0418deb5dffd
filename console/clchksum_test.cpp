/*
 * Checks both checksums against one table of byte strings with known results, from no bytes at all
 * to a sum that overflows 16 bits.
 */
#include "console/clchksum.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(CmosChecksums, SumAndCrcOfKnownBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t sum, crc;
    };
    // The digits 31h to 39h add up to 477, 01DDh. In the last row 258 bytes of FFh make 65790,
    // 100FEh, of which 16 bits keep 00FEh.
    const Case cases[] = {
        {{}, 0x0000, 0xFFFF},
        {bytes_of("123456789"), 0x01DD, 0x29B1},
        {{0xFF, 0x02}, 0x0101, 0x3EB2},  // a sum above FFh carries into the high byte
        {std::vector<uint8_t>(258, 0xFF), 0x00FE, 0x1AC7},  // the sum wraps
    };
    for (const Case& c : cases) {
        // The length is printed on failure and identifies the row, since no two rows have the same
        // length.
        EXPECT_EQ(cmos_sum_checksum(c.bytes), c.sum) << c.bytes.size();
        EXPECT_EQ(cmos_crc_checksum(c.bytes), c.crc) << c.bytes.size();
    }
}

}  // namespace
