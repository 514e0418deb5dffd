// The format commands of the task-file controller: 50h under the native geometry only, the ESDI
// board's E0h registers and A0h word counts, their faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_test_support.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/disk_side.hpp"

namespace pcsim {
namespace {

// Drives the disk controller through its ports on a small simulated machine and checks what the
// format and configuration commands leave behind. A test calls start() first, which makes the
// image and brings up the machine with either board; geometry(), format() and e0() then load the
// task file and write 1F7h last, since that write starts the command. Results come from the status
// and error registers, and after a format also from the side record. The last test gives fault
// lines straight to the parser.
constexpr FarPtr kBuffer{0x2000, 0};

class TaskFileFormat : public ::testing::Test {
  protected:
    void start(const std::string& more = "", bool esdi = true) {
        image = dm.image("f.img", 3 * 2 * 17);
        // Plain keys in `more` must come before a [[faults.disk]] header in it; after the header
        // they would belong to the fault.
        std::string disk = testing::tf_disk("hd0", image, 0, 3, 2, 17, "cmos_type = 2\n" + more);
        std::string board;
        if (esdi) {
            // The 11 characters searched for must match tf_disk's spelling exactly: if they are
            // not found, replace() throws.
            disk.replace(disk.find("kind = \"tf\""), 11, "kind = \"tf_esdi\"");
            board = "[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n";
        }
        dm.start(testing::without_adapter(testing::disk_profile(board + disk)));
    }
    Machine& m() { return dm.m(); }
    void geometry(uint8_t heads, uint8_t sectors) {
        m().out8(0x1F2, sectors);
        // Heads go in as count minus one, so 2 gives A1h; 17 would carry into bit 4 and select
        // unit 1.
        m().out8(0x1F6, uint8_t(0xA0 | (heads - 1)));
        m().out8(0x1F7, 0x91);
    }
    // 50h on cylinder 1, head 1 with `pairs` pairs; the status it ends with.
    uint8_t format(uint8_t pairs, const std::vector<std::pair<uint8_t, uint8_t>>& table) {
        for (uint32_t i = 0; i < 512; ++i) m().mem().write8(kBuffer.linear() + i, 0);
        for (size_t i = 0; i < table.size(); ++i) {
            m().mem().write8(kBuffer.linear() + uint32_t(2 * i), table[i].first);
            m().mem().write8(kBuffer.linear() + uint32_t(2 * i + 1), table[i].second);
        }
        m().out8(0x1F2, pairs);
        m().out8(0x1F4, 1);
        m().out8(0x1F5, 0);
        m().out8(0x1F6, 0xA1);
        m().out8(0x1F7, 0x50);
        // 3F6h shows the status without ending the interrupt request. A refused command raises no
        // DRQ, so its status is returned before any data is pushed.
        if (!(m().in8(0x3F6) & 0x08)) return m().in8(0x1F7);
        m().outs16(0x1F0, kBuffer, 256);
        return m().in8(0x1F7);
    }
    // 1F6h is not written, so the command goes to the unit already selected. After an abort the
    // returned value is no answer; look at 1F1h.
    uint16_t e0(uint8_t reg) {
        m().out8(0x1F4, 0);
        m().out8(0x1F5, reg);
        m().out8(0x1F7, 0xE0);
        return uint16_t(m().in8(0x1F4) | m().in8(0x1F5) << 8);
    }
    testing::DiskMachine dm;
    std::string image;
};

TEST_F(TaskFileFormat, FormatTrackWritesTheIdTableOnlyUnderTheNativeGeometry) {
    start();
    std::vector<std::pair<uint8_t, uint8_t>> table;
    for (uint8_t s = 1; s <= 17; ++s) table.push_back({0, s});
    // Index 4 is slot 5. With the pair appended next, the 18 slots hold IDs 1-4, 0, 6-17 and 5.
    table[4] = {0x80, 0};  // the spare's ID in slot 5, 5 moved on
    table.push_back({0, 5});
    geometry(2, 17);
    EXPECT_EQ(format(18, table) & 0x01, 0x01) << "the ESDI board counts the spare: 18 sectors";
    EXPECT_EQ(m().in8(0x1F1), 0x04) << "ABRT";
    geometry(2, 18);
    EXPECT_EQ(format(18, table), 0x50);
    std::vector<std::string> shown = storage::describe_disk_side(image);
    std::string all;
    for (const std::string& l : shown) all += l + "\n";
    EXPECT_NE(all.find("track 1 1: 5: 80h 1 1 0 2"), std::string::npos) << all;
    EXPECT_NE(all.find("18: 00h 1 1 5 2"), std::string::npos) << all;
    EXPECT_NE(all.find("healed: track 1 1"), std::string::npos) << all;
}

TEST_F(TaskFileFormat, PlainControllerFormatsUnderItsOwnGeometry) {
    start("", false);
    std::vector<std::pair<uint8_t, uint8_t>> table;
    for (uint8_t s = 1; s <= 17; ++s) table.push_back({0, s});
    geometry(2, 17);
    EXPECT_EQ(format(17, table), 0x50);
    geometry(1, 17);
    EXPECT_EQ(format(17, table) & 0x01, 0x01) << "another 91h geometry";
    e0(0x31);
    EXPECT_EQ(m().in8(0x1F1), 0x04) << "E0h is the ESDI board's only";
}

TEST_F(TaskFileFormat, ConfigurationRegistersAndTheirFaults) {
    start(
        "raw_track_bytes = 10500\nraw_sector_bytes = 590\n[[faults.disk]]\ndisk = \"hd0\"\nfault = \"e0 33 "
        "11\"\n");
    EXPECT_EQ(e0(0x31), 3 + 9);
    EXPECT_EQ(e0(0x33), 0x11) << "the planted value";
    EXPECT_EQ(e0(0x34), 10500);
    EXPECT_EQ(e0(0x35), 590);
    EXPECT_EQ(e0(0x36), 18);
}

TEST_F(TaskFileFormat, DefectListWordCountsAndFaults) {
    struct Case {
        const char* more;
        uint8_t bits;
        int words;
    };
    for (const Case& c :
         {Case{"", 0x20, 256}, Case{"a0_words = 512\n", 0x40, 512}, Case{"a0_words = 1024\n", 0x60, 1024}}) {
        start(std::string("mfr_list = [[1, 0, 1200]]\n") + c.more);
        m().out8(0x1F6, 0xA0);
        m().out8(0x1F7, 0xA0);
        // 1F6h was written with bit 5 already set, so the 512-word case must clear it as well as
        // set bit 6.
        EXPECT_EQ(m().in8(0x1F6) & 0x60, c.bits) << c.words;
        int got = 0;
        // Status is polled before each word because the reply passes through a 512-byte buffer:
        // 1024 words take four fills. The limit of 2000 ends the loop if DRQ never drops.
        while ((m().in8(0x1F7) & 0x08) && got < 2000) {
            m().in16(0x1F0);
            ++got;
        }
        EXPECT_EQ(got, c.words);
    }
    start("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"a0 head 1 err\"\n");
    m().out8(0x1F6, 0xA1);
    m().out8(0x1F7, 0xA0);
    EXPECT_EQ(m().in8(0x1F7) & 0x09, 0x01) << "no data, the error bit";
}

TEST(TaskFileFaults, VendorFaultLines) {
    std::string error;
    auto e0 = parse_disk_fault_text("e0 36 12", &error);
    ASSERT_TRUE(e0) << error;
    EXPECT_EQ(e0->where, FaultWhere::e0);
    EXPECT_EQ(e0->place[0], 0x36u);
    EXPECT_EQ(e0->arg[0], 0x12u);
    auto a0 = parse_disk_fault_text("a0 head 1 busy times 2", &error);
    ASSERT_TRUE(a0) << error;
    EXPECT_EQ(a0->effect, FaultEffect::busy);
    EXPECT_EQ(a0->times, 2u);
    // In turn: no value, a register that is not hex, a head above 15, an unknown effect, and the
    // word "head" left out.
    for (const char* bad : {"e0 36", "e0 zz 1", "a0 head 16 busy", "a0 head 1 melt", "a0 1 busy"})
        EXPECT_FALSE(parse_disk_fault_text(bad, &error)) << bad;
}

}  // namespace
}  // namespace pcsim
