// The task-file controller at the register level: multi-sector transfers with an interrupt per
// sector, the logical geometry of 91h, faults, reset, and the adapter's AT emulation.
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/disk_test_support.hpp"

namespace pcsim {
namespace {

constexpr FarPtr kBuffer{0x3000, 0x0000};

class TaskFile : public ::testing::Test {
  protected:
    // A 3 x 2 x 17 disk on a plain AT controller; each block holds its number in its first bytes.
    void start(const std::string& extra = "") {
        std::string image = dm.image("tf.img", 102);
        FILE* f = std::fopen(image.c_str(), "r+b");
        for (uint32_t b = 0; b < 102; ++b) {
            uint8_t block[512] = {uint8_t(b), uint8_t(b >> 8), 0x5A};
            std::fwrite(block, 1, 512, f);
        }
        std::fclose(f);
        dm.start(testing::without_adapter(
            testing::disk_profile(testing::tf_disk("hd0", image, 0, 3, 2, 17), extra)));
        irq_hook = m().hook_vector(0x76, [this](Regs&, const Chain&) {
            ++irqs;
            m().out8(0xA0, 0x20);
            m().out8(0x20, 0x20);
        });
    }
    Machine& m() { return dm.m(); }
    void task(uint8_t cmd, uint16_t cyl, uint8_t head, uint8_t sector, uint8_t count, uint8_t unit = 0) {
        m().out8(0x1F2, count);
        m().out8(0x1F3, sector);
        m().out8(0x1F4, uint8_t(cyl));
        m().out8(0x1F5, uint8_t(cyl >> 8));
        m().out8(0x1F6, uint8_t(0xA0 | unit << 4 | head));
        m().out8(0x1F7, cmd);
    }
    // The block number at the start of the buffer's n-th sector.
    uint16_t block_in_buffer(int n) { return m().mem().read16(kBuffer.linear() + uint32_t(n) * 512); }

    testing::DiskMachine dm;
    Hook irq_hook;
    int irqs = 0;
};

TEST_F(TaskFile, ReadCrossesHeadAndCylinderWithAnInterruptPerSector) {
    start();
    task(0x20, 0, 1, 16, 4);  // sectors 16 and 17 of head 1, then cylinder 1 head 0
    std::vector<uint16_t> blocks;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(irqs, s + 1) << "one interrupt per sector, before its data";
        EXPECT_EQ(m().in8(0x1F7) & 0x08, 0x08);
        m().ins16(0x1F0, {uint16_t(kBuffer.seg + s * 32), 0}, 256);
        blocks.push_back(block_in_buffer(s));
    }
    EXPECT_EQ(blocks, (std::vector<uint16_t>{32, 33, 34, 35}));
    EXPECT_EQ(m().in8(0x1F7), 0x50);
    EXPECT_EQ(m().in16(0x1F0), 0xFFFF) << "no data without DRQ";
    EXPECT_EQ(irqs, 4);
}

TEST_F(TaskFile, WriteTakesEachSectorThenInterrupts) {
    start();
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kBuffer.linear() + i, uint8_t(0xC0 + i / 512));
    task(0x30, 2, 1, 17, 1);
    EXPECT_EQ(irqs, 0) << "the first sector's DRQ comes without an interrupt";
    m().outs16(0x1F0, kBuffer, 256);
    EXPECT_EQ(irqs, 1);
    task(0x20, 2, 1, 17, 1);
    m().ins16(0x1F0, {0x4000, 0}, 256);
    EXPECT_EQ(m().mem().read8(0x40000), 0xC0);
    task(0x20, 2, 1, 18, 1);
    EXPECT_EQ(m().in8(0x1F7), 0x51) << "past the track: IDNF";
    EXPECT_EQ(m().in8(0x1F1), 0x10);
    task(0x20, 3, 0, 1, 1);
    EXPECT_EQ(m().in8(0x1F1), 0x10) << "past the last cylinder";
}

TEST_F(TaskFile, RegistersAndCommands) {
    start();
    m().out8(0x1F4, 0xA5);
    EXPECT_EQ(m().in8(0x1F4), 0xA5) << "1F4h latches";
    m().out8(0x1F6, 0xB3);
    EXPECT_EQ(m().in8(0x1F6), 0xB3) << "1F6h reads back as written";
    EXPECT_EQ(m().in8(0x1F7), 0x00) << "unit 1 is absent";
    task(0x91, 0, 0, 0, 34);  // one head of 34 sectors: block 20 is then sector 21 of head 0
    task(0x20, 0, 0, 21, 1);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(block_in_buffer(0), 20);
    task(0x90, 0, 0, 0, 0);
    EXPECT_EQ(m().in8(0x1F1), 0x01) << "diagnostic passed";
    task(0xEC, 0, 0, 0, 0);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(m().mem().read16(kBuffer.linear() + 2), 3) << "IDENTIFY: native cylinders";
    task(0xA0, 0, 0, 1, 1);
    EXPECT_EQ(m().in8(0x1F7), 0x51) << "A0h is aborted by a plain AT controller";
    EXPECT_EQ(m().in8(0x1F1), 0x04);
    m().out8(0x3F6, 0x04);
    EXPECT_EQ(m().in8(0x1F7), 0x80) << "busy while in reset";
    m().out8(0x3F6, 0x00);
    EXPECT_EQ(m().in8(0x1F7), 0x50);
    EXPECT_EQ(m().in8(0x1F1), 0x01);
}

TEST_F(TaskFile, FaultsGiveTheirStatusAndErrorPairs) {
    start(R"(
[[faults.disk]]
disk = "hd0"
fault = "chs 1 0 5 read unc"
[[faults.disk]]
disk = "hd0"
fault = "track 2 0 verify amnf times 1"
[[faults.disk]]
disk = "hd0"
fault = "tf 21 read noirq sector 2"
)");
    task(0x20, 1, 0, 4, 3);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(m().in8(0x1F7), 0x51);
    EXPECT_EQ(m().in8(0x1F1), 0x40);
    EXPECT_EQ(m().in8(0x1F3), 5) << "the task file is left at the failing sector";
    task(0x40, 2, 0, 1, 17);
    EXPECT_EQ(m().in8(0x1F1), 0x01);
    task(0x40, 2, 0, 1, 17);
    EXPECT_EQ(m().in8(0x1F7), 0x50) << "healed after one";
    irqs = 0;
    task(0x21, 0, 0, 1, 3);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(irqs, 1) << "no interrupt for sector 2";
    EXPECT_EQ(block_in_buffer(0), 0) << "sector 1 is in the buffer";
}

TEST(TaskFileEmulation, TheAdaptersFirstDrivesAnswerByTheirBlocks) {
    testing::DiskMachine dm;
    std::string image = dm.image("s.img", 5000);
    FILE* f = std::fopen(image.c_str(), "r+b");
    std::fseek(f, 1100L * 512, SEEK_SET);
    std::fputc(0x77, f);
    std::fclose(f);
    dm.start(testing::disk_profile(testing::scsi_disk("hd0", image, 0)));
    Machine& m = dm.m();
    // 91h's default is 16 x 63: block 1100 is cylinder 1, head 1, sector 30.
    m.out8(0x1F2, 1);
    m.out8(0x1F3, 30);
    m.out8(0x1F4, 1);
    m.out8(0x1F5, 0);
    m.out8(0x1F6, 0xA1);
    m.out8(0x1F7, 0x20);
    EXPECT_EQ(m.in8(0x1F7) & 0x08, 0x08);
    EXPECT_EQ(m.in16(0x1F0) & 0xFF, 0x77);
    m.out8(0x1F6, 0xB0);
    EXPECT_EQ(m.in8(0x1F7), 0x00) << "the adapter's second drive is absent";
}

}  // namespace
}  // namespace pcsim
