// The format utility's tables: command lines, sector tables, bytes from index, patterns, the
// drive-type record, the status and ESDI texts, the ESDI map, the reassign list, bad-block rows.
#include "utilities/fmtdisk/fmt_tables.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "modules/hdu_tst/hdu_codes.hpp"
#include "utilities/fmtdisk/fmt_args.hpp"

namespace fmt {
namespace {

// Runs each argument list through parse_command and compares the mode, and for batch runs the
// drive and option bits as well.
TEST(FmtCommandLine, ModesBitsAndUsage) {
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        int drive;
        uint8_t bits;
    };
    // The rows work in pairs: /XX is refused after /IP but accepted after /UDL or /IDL, and drives
    // 0 and 3 are refused where 1 and 2 pass. Both letter cases of the switches appear.
    const Case cases[] = {
        {{}, Mode::interactive, 0, 0},
        {{"/i"}, Mode::interactive, 0, 0},
        {{"/h"}, Mode::help, 0, 0},
        {{"/V"}, Mode::version, 0, 0},
        {{"/m"}, Mode::mailbox, 0, 0},
        {{"/non", "/1"}, Mode::batch, 1, 0},
        {{"/NON", "/2", "/IP", "/SA"}, Mode::batch, 2, 0x09},
        {{"/NON", "/0"}, Mode::usage, 0, 0},
        {{"/NON", "/3"}, Mode::usage, 0, 0},
        {{"/NON"}, Mode::usage, 0, 0},
        {{"/NON", "/1", "/IP", "/XX"}, Mode::usage, 0, 0},
        {{"/NON", "/1", "/UDL", "/XX"}, Mode::batch, 1, 0x10},
        {{"/NON", "/1", "/RDL"}, Mode::batch, 1, 0x18},
        {{"/NON", "/1", "/IDL", "/XX"}, Mode::batch, 1, 0},
        {{"/NON", "/1", "/IP", "/IS", "/US", "/SA", "/IDL"}, Mode::usage, 0, 0},
        {{"/X"}, Mode::usage, 0, 0},
    };
    for (const Case& c : cases) {
        Command got = parse_command(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0] + " ... " + std::to_string(c.args.size());
        EXPECT_EQ(got.mode, c.mode) << what;
        // Drive and bits are checked for batch mode only, so the zeros in the other rows are
        // fillers and say nothing about the parser.
        if (c.mode == Mode::batch) {
            EXPECT_EQ(got.drive, c.drive) << what;
            EXPECT_EQ(got.opt_bits, c.bits) << what;
        }
    }
}

// Reads the first n slots in track order; n must stay within the table's 100 slots.
std::vector<int> sectors_of(const SectorTable& t, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(t.sector(i));
    return v;
}

TEST(FmtSectorTables, InterleaveModesAndHeadSkew) {
    // Steps of 3 fill slots 0 to 15 with sectors 1 to 6, then 18 wraps to slot 1 for sector 7 and
    // later 19 to slot 2 for sector 13.
    auto t = skew_tables(3, 17, 0);
    EXPECT_EQ(sectors_of(t[0], 7), (std::vector<int>{1, 7, 13, 2, 8, 14, 3})) << "gcd 1: no correction";
    t = skew_tables(2, 18, 0);
    EXPECT_EQ(sectors_of(t[0], 4), (std::vector<int>{1, 10, 2, 11}))
        << "mode 1 wraps onto slot 0 and moves on";
    // 4 does not divide 18 but shares the divisor 2 with it, which is the one case that needs the
    // cycle. Sorting the numbers shows that none is lost or doubled.
    t = skew_tables(4, 18, 0);
    std::vector<int> all = sectors_of(t[0], 18);
    std::vector<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 18; ++i) EXPECT_EQ(sorted[size_t(i)], i + 1) << "mode 2 places every sector once";
    EXPECT_EQ(all[1], 10) << "cycle length 9: the tenth sector follows the first";
    // Head 3 with skew 2 shifts by 6, so slot 0 receives what stood in slot 11 of the base, sector
    // 12.
    t = skew_tables(1, 17, 2);
    EXPECT_EQ(t[3].sector(6), 1) << "head 3 is the base table rotated by 6 slots";
    EXPECT_EQ(t[3].sector(0), 12);
    // Bytes 34 and 35 are slot 17, the first one past 17 sectors.
    EXPECT_EQ(t[0].bytes[34], 0);
    EXPECT_EQ(t[0].bytes[35], 0) << "two zero bytes after the last slot";
}

// Follows one table through its life: sector 5 is flagged in slot 4, then the numbers from there
// on move one slot later. A second, unflagged table checks the refusal and the position lookup.
TEST(FmtSectorTables, MarkRemapAndBytesFromIndex) {
    auto t = skew_tables(1, 17, 0)[0];
    mark_bad(t, 5, 17);
    EXPECT_EQ(t.flag(4), kBadFlag);
    ASSERT_TRUE(remap_to_spare(t, 17));
    EXPECT_EQ(t.sector(4), 0) << "the bad slot carries the spare's number";
    EXPECT_EQ(t.sector(5), 5);
    EXPECT_EQ(t.sector(17), 17) << "the last sector moved into the spare's slot";
    auto clean = skew_tables(1, 17, 0)[0];
    EXPECT_FALSE(remap_to_spare(clean, 17)) << "no flagged slot";
    // The three positions sit on the edges: the last one still in slot 1, the first in slot 2, and
    // one that works out as slot 18 of 17.
    EXPECT_EQ(bfi_sector(596, 596, clean, 17), 1);
    EXPECT_EQ(bfi_sector(597, 596, clean, 17), 2);
    EXPECT_EQ(bfi_sector(596 * 17 + 1, 596, clean, 17), 0) << "beyond the track";
}

TEST(FmtTables, PatternsAndDriveTypeRecord) {
    uint8_t b[4];
    // Three digits over four bytes show the pattern running on across byte borders and starting
    // again at the fourth byte.
    fill_pattern("6DB", b);
    EXPECT_EQ(b[0], 0x6D);
    EXPECT_EQ(b[1], 0xB6);
    EXPECT_EQ(b[2], 0xDB);
    EXPECT_EQ(b[3], 0x6D);
    Fdpt f{};
    f.cylinders = 615;
    f.heads = 6;
    f.precomp = 300;
    f.control = 0x08;
    f.landing = 615;
    f.sectors = 17;
    DriveTypeRecord r = drive_type_record(3, f);
    // The record is read as raw bytes so that a change in field order, size or packing fails here,
    // even if the field names still compile.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(p[0], 41);
    EXPECT_EQ(std::string(r.text, 21), "KESTRANA HDU TYPE 003");
    EXPECT_EQ(p[23], 0x20);
    EXPECT_EQ(p[24], 3);
    // The cylinder count is stored low byte first.
    EXPECT_EQ(p[25] | p[26] << 8, 615);
    EXPECT_EQ(p[39], 17);
}

// Picks codes at the borders: 2 is a hole inside the command table, 128 lies just below the second
// device table, and 131 checks that table's offset.
TEST(FmtTables, StatusAndEsdiTexts) {
    EXPECT_STREQ(bios_status_text(0xBB), " UNDEFINED ERROR OCCURRED ");
    EXPECT_STREQ(bios_status_text(0xE0), " STATUS ERROR REG=0 ");
    EXPECT_STREQ(esdi_command_error_text(255), "DEVICE ERROR");
    EXPECT_STREQ(esdi_command_error_text(1), "INVALID PARAMETER");
    EXPECT_STREQ(esdi_command_error_text(2), "ESDI RESERVED CODE");
    EXPECT_STREQ(esdi_device_error_text(131), "TIME OUT WAITING for FIFO REQUEST TO GO INACTIVE");
    EXPECT_STREQ(esdi_device_error_text(128), "ESDI RESERVED CODE");
}

// 130 entries fill the first sector with 127 pairs and leave three for the second. The low halves
// fall while the high halves cycle through 0 to 2, so the input is unsorted and both halves matter
// to the order.
TEST(FmtTables, EsdiMapOf130Entries) {
    std::vector<DefectEntry> list(130);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].aba_high = uint16_t(i % 3);
        list[i].aba_low = uint16_t(1000 - i);
    }
    auto map = esdi_defect_map(list);
    for (int s = 0; s < 2; ++s) {
        uint8_t sum = 0;
        // All 512 bytes are added, checksum included, so the total must come to 0.
        for (int b = 0; b < 512; ++b) sum = uint8_t(sum + map[size_t(s * 512 + b)]);
        EXPECT_EQ(sum, 0) << "sector " << s;
    }
    // Puts a pair together again from its little-endian bytes, low word first.
    auto aba = [&](int s, int i) {
        const uint8_t* p = map.data() + s * 512 + i * 4;
        return uint32_t(p[2] | p[3] << 8) << 16 | uint32_t(p[0] | p[1] << 8);
    };
    for (int i = 1; i < 127; ++i) EXPECT_LE(aba(0, i - 1), aba(0, i));
    // Index 3 is the first pair not written, so it still shows the fill value.
    EXPECT_EQ(aba(1, 3), 0xFFFFFFFFu) << "three pairs in the second sector";
    EXPECT_NE(aba(1, 2), 0xFFFFFFFFu);
}

// The smaller LBA is given second and must come out first, in bytes 4 to 7. Byte 12 is the first
// one past the used length and keeps its fill.
TEST(FmtTables, ReassignListIsSortedBigEndian) {
    std::vector<DefectEntry> list(2);
    list[0].lba = 0x01020304;
    list[1].lba = 0x10;
    uint16_t used = 0;
    auto l = scsi_reassign_list(list, &used);
    EXPECT_EQ(used, 12);
    EXPECT_EQ(l[3], 8);
    EXPECT_EQ(l[7], 0x10);
    EXPECT_EQ(l[8], 0x01);
    EXPECT_EQ(l[11], 0x04);
    EXPECT_EQ(l[12], 0xFF);
}

TEST(FmtTables, BadBlockRowsByLayoutAndInterface) {
    // The two title lines before the header have to be skipped, and the carriage returns must pass
    // as white space.
    const std::string hdu =
        "DRIVE_0\r\n                       BAD    BLOCK   TABLE \r\nCYLINDER    HEAD     SECTOR              "
        "   LBA    "
        "ERROR CODE\r\n      12       3         17               12301            16 \r\n";
    // The LBA title overrides the interface, so the same file must give the same row for all four
    // numbers.
    for (int iface : {0, 1, 3, 4}) {
        auto rows = bbt_rows(hdu, iface, 254);
        ASSERT_EQ(rows.size(), 1u) << iface;
        EXPECT_EQ(rows[0].cylinder, 12);
        EXPECT_EQ(rows[0].sector, 17);
        EXPECT_EQ(rows[0].lba, 12301u);
        EXPECT_EQ(rows[0].error, 16) << "decimal on every interface";
    }
    // Without an LBA title this interface takes four columns with a hexadecimal error code. The x
    // in the second row stops the reading, and the 6 before it is dropped with its row.
    auto st506 = bbt_rows("CYL HD SEC ERR\n5 1 3 1A\n6 x 2 1\n", 0, 254);
    ASSERT_EQ(st506.size(), 1u) << "a word ends the rows";
    EXPECT_EQ(st506[0].error, 0x1A);
    // Covers the indented header and the six-column layout, where the last two words are the ABA
    // halves.
    auto esdi = bbt_rows("  CYL\n1 2 3 4 5 6\n", 1, 254);
    ASSERT_EQ(esdi.size(), 1u);
    EXPECT_EQ(esdi[0].aba_high, 5);
    EXPECT_EQ(esdi[0].aba_low, 6);
    EXPECT_TRUE(bbt_rows("no header\n1 2 3 4\n", 0, 254).empty());
    std::string many = "CYL\n";
    for (int i = 0; i < 300; ++i) many += "1 1 1 1 1\n";
    EXPECT_EQ(bbt_rows(many, 3, 254).size(), 254u) << "never beyond the table";
    // The 200 characters are read in pieces of 79, 79 and 42 before the header's own line is
    // reached.
    std::string long_line = std::string(200, 'x') + "\nCYL LBA\n1 2 3 4 5\n";
    EXPECT_EQ(bbt_rows(long_line, 0, 254).size(), 1u);
}

// The task file's registers read as the hard-disk module reads them: one verdict for each status
// with at most one failing condition and each error register of at most one bit; where the module
// takes the lowest of several error bits, the utility calls the register undefined.
TEST(FmtStatusDecode, AgreesWithTheHardDiskModule) {
    constexpr uint8_t kReady = 0x50;  // DRDY, DSC
    // In order: ready, busy, corrected data, seek not complete, not ready and write fault.
    const uint8_t statuses[] = {kReady, 0x80, kReady | 0x04, 0x40, 0x10, kReady | 0x20};
    for (uint8_t st : statuses) {
        // Standing in for the error register, this fails the test when either decoder reads it
        // although the error bit is clear.
        auto never = []() -> uint8_t {
            ADD_FAILURE() << "error register read without ERR";
            return 0;
        };
        EXPECT_EQ(tf_status_decode(st, never), at_status_decode(st, never)) << int(st);
    }
    // The pass with bit -1 stands for an error register of 0 while the status still reports an
    // error.
    for (int bit = -1; bit < 8; ++bit) {
        uint8_t err = bit < 0 ? 0 : uint8_t(1 << bit);
        auto error = [err] { return err; };
        EXPECT_EQ(tf_status_decode(kReady | 0x01, error), at_status_decode(kReady | 0x01, error)) << int(err);
    }
    // 14h has two bits set, the one point where the two decoders are expected to differ.
    EXPECT_EQ(tf_status_decode(kReady | 0x01, [] { return uint8_t(0x14); }), 0xBB);
    EXPECT_EQ(at_status_decode(kReady | 0x01, [] { return uint8_t(0x14); }), 0x01);
}

}  // namespace
}  // namespace fmt
