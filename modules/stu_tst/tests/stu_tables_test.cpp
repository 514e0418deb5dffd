// The streaming-tape module's rules without a machine: status words and sense data to error
// numbers, time limits, the tick count across midnight, the test buffer's size, the profiles.
#include <gtest/gtest.h>

#include "modules/stu_tst/stu_decode.hpp"
#include "modules/stu_tst/stu_driver.hpp"

namespace {

// Feeds literal inputs to the module's decoding and sizing functions and compares the results with
// fixed values, so no machine or driver is touched. The first two tests walk tables in which each
// row is one input with its expected error number and message, and the third checks single calls.
// The tests share no state and can run in any order.
TEST(StuTables, StatusWordsGiveTheirErrors) {
    struct {
        int result;
        uint16_t status;
        uint16_t number;
        int msg;
    } cases[] = {
        {kStuDone, 0x0000, 0, 0},
        {kStuNoSemaphore, 0x0000, 1, 16},
        {kStuNoCompletion, 0x0002, 2, 17},
        {kStuDone, 0x0102, 10, 21},
        {kStuDone, 0x0B00, 11, 22},
        {kStuDone, 0x1100, 12, 23},
        {kStuDone, 0x1300, 14, 25},
        {kStuDone, 0x2000, 19, 30},
        {kStuDone, 0x7700, 20, 31},
        {kStuDone, 0x0008, 30, 32},
        {kStuDone, 0x0018, 31, 33},
        {kStuDone, 0x0004, 32, 34},
        {kStuDone, 0x0002, kStuSenseNeeded, 0},
    };
    for (const auto& c : cases) {
        // The result takes part as well as the status: 0x0002 gives error 2 with kStuNoCompletion
        // but kStuSenseNeeded with kStuDone.
        StuError e = stu_status_error(c.result, c.status);
        EXPECT_EQ(e.number, c.number) << std::hex << c.status;
        // Rows for success or sense-needed carry a 0 message that is only a filler, so it isn't
        // compared.
        if (c.number && c.number != kStuSenseNeeded) {
            EXPECT_EQ(e.msg, c.msg) << std::hex << c.status;
        }
    }
}

TEST(StuTables, SenseDataGiveTheirErrors) {
    struct {
        uint8_t b2, b8, b9, b10, b13;
        uint16_t number;
        int msg;
    } cases[] = {
        {0x02, 0, 0, 0, 0, 34, 36},    {0x06, 0, 0, 0, 0, 38, 40},    {0x07, 0, 0, 0, 0, 39, 50},
        {0x0D, 0, 0, 0, 0, 43, 44},    {0x01, 0, 0, 0, 0, 44, 45},    {0x0C, 0, 0, 0, 0, 44, 45},
        {0x80, 0, 0, 0, 0, 45, 46},    {0xC0, 0x40, 0, 0, 0, 45, 46}, {0x40, 0, 0, 0, 0, 46, 47},
        {0x20, 0, 0, 0, 0, 47, 48},    {0x00, 0x40, 0, 0, 0, 48, 49}, {0x00, 0x10, 0, 0, 0, 39, 50},
        {0x00, 0x08, 0, 0, 0, 49, 51}, {0x00, 0x04, 0, 0, 0, 50, 52}, {0x00, 0x02, 0, 0, 0, 51, 53},
        {0x00, 0, 0x20, 0, 0, 52, 54}, {0x00, 0, 0x08, 0, 0, 53, 55}, {0x00, 0, 0x04, 0, 0, 54, 56},
        {0x00, 0, 0, 1, 0, 55, 57},    {0x00, 0, 0, 0, 1, 56, 58},    {0x00, 0, 0, 0, 0, 57, 59},
        {0x85, 0x40, 0, 0, 0, 37, 39},
    };
    for (const auto& c : cases) {
        // Byte 7 is the additional length: 6 more bytes after the first 8 make the 14 here. The
        // last row sets 0x80 and 0x40 along with key 5 and expects 37, not 45, so the key wins
        // over those bits.
        uint8_t sense[14] = {0x70, 0, c.b2, 0, 0, 0, 0, 6, c.b8, c.b9, c.b10, 0, 0, c.b13};
        StuError e = stu_sense_error(sense);
        EXPECT_EQ(e.number, c.number) << std::hex << int(c.b2) << " " << int(c.b8) << " " << int(c.b9);
        EXPECT_EQ(e.msg, c.msg) << std::hex << int(c.b2) << " " << int(c.b8) << " " << int(c.b9);
    }
}

TEST(StuTables, TimeLimitsTicksAndBuffers) {
    // The expected limits fit 20 seconds plus twice the transfer time, truncated: 512000 / 112000
    // is 4.57, doubled 9.14, giving 29.
    EXPECT_EQ(stu_time_limit(1000, 512, 112000), 29u);
    EXPECT_EQ(stu_time_limit(1000, 512, 240000), 24u);
    EXPECT_EQ(stu_time_limit(0, 512, 240000), 20u);
    // 16 ticks up to the day's 0x1800B0 and 16 after it make 32; as 17 ticks give 0 and 18 give 1,
    // that is one second.
    EXPECT_EQ(stu_elapsed_seconds(0x1800B0 - 0x10, 0x10), 1u) << "32 ticks across midnight";
    EXPECT_EQ(stu_elapsed_seconds(100, 117), 0u);
    EXPECT_EQ(stu_elapsed_seconds(100, 118), 1u);
    // 32 KB is held back: 102400 - 32768 = 69632. The odd 1023 bytes below are dropped.
    EXPECT_EQ(stu_buffer_size(100 * 1024), 69632u);
    EXPECT_EQ(stu_buffer_size(63 * 1024), 0u) << "not enough memory";
    EXPECT_EQ(stu_buffer_size(65536), 32768u);
    EXPECT_EQ(stu_buffer_size(65536 + 1023), 32768u);
    const uint8_t irqs[4] = {11, 10, 5, 15};
    for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(stu_irq_of_index(i), irqs[i]);
    EXPECT_EQ(stu_profile_of("5525ES"), kStuProfile5525);
    EXPECT_EQ(stu_profile_of("5150ES"), kStuProfile5150);
    // Without the ES suffix the name falls to the 5150 profile.
    EXPECT_EQ(stu_profile_of("5525"), kStuProfile5150);
}

}  // namespace
