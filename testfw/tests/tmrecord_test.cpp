// The byte forms of what goes to a test station: error-log records, status lines, the BIOS
// service's text and the black-box byte.
#include <gtest/gtest.h>

#include "testfw/tmlog.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstatus.hpp"

namespace {

tm_log_fields fields() {
    tm_log_fields f;
    f.station = "field";
    f.hour = 9;
    f.minute = 5;
    f.second = 7;
    f.unit = 1;
    f.module = "hdu_tst";
    f.prog_num = 5;
    f.subtest = "Memory";
    f.subtest_number = 3;
    f.msg_num = 5;
    f.text = "Controller failed.";
    return f;
}

TEST(TmLogRecord, FieldAndManuFormsByteForByte) {
    EXPECT_EQ(tm_log_record(false, fields()),
              "^S|field|09:05:07|01|hdu_tst|Memory|05\nController failed.\n\n");
    EXPECT_EQ(tm_log_record(true, fields()), "^Sfield 09:05:07 01050305\nController failed.\n\n");

    tm_log_fields wide = fields();
    wide.unit = 123;
    wide.prog_num = 62;
    wide.subtest_number = 0;
    wide.msg_num = 117;
    wide.subtest = "";
    wide.hour = 23;
    EXPECT_EQ(tm_log_record(false, wide), "^S|field|23:05:07|123|hdu_tst||117\nController failed.\n\n");
    EXPECT_EQ(tm_log_record(true, wide), "^Sfield 23:05:07 1236200117\nController failed.\n\n");
    // On disk a text-mode stream writes CR LF.
    EXPECT_EQ(tm_text_mode(tm_log_record(true, fields())),
              "^Sfield 09:05:07 01050305\r\nController failed.\r\n\r\n");
}

TEST(TmStatus, LineAndBiosText) {
    EXPECT_EQ(tm_status_text("field", "hdu_tst", "RUN"), "field hdu_tst RUN\n");
    EXPECT_EQ(tm_bios_status_text("field", "hdu_tst", "RUN"), "field hdu-tst RUN\xFF");
    EXPECT_EQ(tm_bios_status_text("st_1", "a_b_c", "PASS"), "st-1 a-b-c PASS\xFF");
    // A station name far beyond the original's 50-byte buffer comes through whole.
    std::string station(120, 'S');
    EXPECT_EQ(tm_bios_status_text(station, "x", "FAIL"), station + " x FAIL\xFF");
}

TEST(TmStatus, BlackBoxByte) {
    struct Case {
        int16_t prog;
        const char* status;
        uint8_t byte;
    } cases[] = {
        {9, "FAIL", 0x09},  {9, "PASS", 0x89}, {9, "RUN", 0x49},   {9, "DONE", 0xC9}, {9, "pass", 0xC9},
        {62, "PASS", 0xBE}, {63, "RUN", 0x7F}, {64, "FAIL", 0x00}, {0, "", 0xC0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tm_black_box_byte(c.prog, c.status), c.byte) << c.prog << " " << c.status;
}

}  // namespace
