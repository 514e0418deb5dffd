// The task-file controller at the register level: multi-sector transfers with an interrupt per
// sector, the logical geometry of 91h, faults, reset, and the adapter's AT emulation.
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/disk_test_support.hpp"
#include "platform/storage/disk_side.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim {
namespace {

// Exercises the disk controller as a driver would, by port writes, string transfers and
// interrupts, on three setups: a plain AT board, the ESDI board with its spare slot, and the SCSI
// adapter's emulation. The images carry known bytes, so a wrong address translation shows up as
// wrong data. The plain fixture counts IRQ 14 while commands run. The ESDI fixture opens the
// image's side record a second time and edits ID tables under the running machine, then checks
// that the next command follows the change.
constexpr FarPtr kBuffer{0x3000, 0x0000};

class TaskFile : public ::testing::Test {
  protected:
    // A 3 x 2 x 17 disk on a plain AT controller; each block holds its number in its first bytes.
    void start(const std::string& extra = "") {
        std::string image = dm.image("tf.img", 102);
        // Mode r+b overwrites the existing image in place; w+b would truncate it. The file is
        // closed before the machine starts, so buffered blocks have reached it by then.
        FILE* f = std::fopen(image.c_str(), "r+b");
        for (uint32_t b = 0; b < 102; ++b) {
            // The number is stored low byte first, so block 35 begins 23h 00h 5Ah and read16() on
            // the buffer returns 35.
            uint8_t block[512] = {uint8_t(b), uint8_t(b >> 8), 0x5A};
            std::fwrite(block, 1, 512, f);
        }
        std::fclose(f);
        dm.start(testing::without_adapter(
            testing::disk_profile(testing::tf_disk("hd0", image, 0, 3, 2, 17), extra)));
        // Vector 76h is IRQ 14. It arrives through the second interrupt controller, so both
        // controllers need an end-of-interrupt; without them later sectors' interrupts would stay
        // blocked and the count would stop. The handler leaves 1F7h unread, so the drive's own
        // request stands until a test reads the status.
        irq_hook = m().hook_vector(0x76, [this](Regs&, const Chain&) {
            ++irqs;
            m().out8(0xA0, 0x20);
            m().out8(0x20, 0x20);
        });
    }
    Machine& m() { return dm.m(); }
    // The command goes out last because writing 1F7h starts it with whatever the other registers
    // hold. For 91h, `head` is the highest head number and `count` the sectors per track.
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
    // Declared after `dm`, so it is destroyed first, while the machine it is hooked into still
    // exists.
    Hook irq_hook;
    int irqs = 0;
};

TEST_F(TaskFile, ReadCrossesHeadAndCylinderWithAnInterruptPerSector) {
    start();
    // The start is block (0 x 2 + 1) x 17 + 15 = 32. Blocks 32 and 33 finish the track, and 34 and
    // 35 are sectors 1 and 2 of cylinder 1, head 0.
    task(0x20, 0, 1, 16, 4);  // sectors 16 and 17 of head 1, then cylinder 1 head 0
    std::vector<uint16_t> blocks;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(irqs, s + 1) << "one interrupt per sector, before its data";
        EXPECT_EQ(m().in8(0x1F7) & 0x08, 0x08);
        // 32 paragraphs are 512 bytes, so the sectors land one after another where
        // block_in_buffer() looks for them.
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
    // This is the disk's last block: (2 x 2 + 1) x 17 + 16 = 101.
    task(0x30, 2, 1, 17, 1);
    EXPECT_EQ(irqs, 0) << "the first sector's DRQ comes without an interrupt";
    m().outs16(0x1F0, kBuffer, 256);
    EXPECT_EQ(irqs, 1);
    task(0x20, 2, 1, 17, 1);
    // The data is read back to a different address than it was written from, so the source bytes
    // cannot pass for the result.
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
    // task() also writes A0h to 1F6h, which selects unit 0 again after the absent unit 1.
    task(0x91, 0, 0, 0, 34);  // one head of 34 sectors: block 20 is then sector 21 of head 0
    task(0x20, 0, 0, 21, 1);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(block_in_buffer(0), 20);
    task(0x90, 0, 0, 0, 0);
    EXPECT_EQ(m().in8(0x1F1), 0x01) << "diagnostic passed";
    task(0xEC, 0, 0, 0, 0);
    m().ins16(0x1F0, kBuffer, 256);
    // Byte offset 2 is word 1 of the reply. It still says 3 cylinders although 91h has just set a
    // logical geometry of one head and 34 sectors.
    EXPECT_EQ(m().mem().read16(kBuffer.linear() + 2), 3) << "IDENTIFY: native cylinders";
    task(0xA0, 0, 0, 1, 1);
    EXPECT_EQ(m().in8(0x1F7), 0x51) << "A0h is aborted by a plain AT controller";
    EXPECT_EQ(m().in8(0x1F1), 0x04);
    m().out8(0x3F6, 0x04);
    EXPECT_EQ(m().in8(0x1F7), 0x80) << "busy while in reset";
    m().out8(0x3F6, 0x00);
    EXPECT_EQ(m().in8(0x1F7), 0x50);
    // Leaving reset puts the diagnostic code in the error register, in place of the 04h from the
    // aborted A0h.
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
    // Sectors 4 to 6 are asked for. Sector 4 arrives whole, and the error comes up when the
    // controller goes on to 5 after its last word is taken.
    task(0x20, 1, 0, 4, 3);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(m().in8(0x1F7), 0x51);
    EXPECT_EQ(m().in8(0x1F1), 0x40);
    EXPECT_EQ(m().in8(0x1F3), 5) << "the task file is left at the failing sector";
    task(0x40, 2, 0, 1, 17);
    EXPECT_EQ(m().in8(0x1F1), 0x01);
    task(0x40, 2, 0, 1, 17);
    EXPECT_EQ(m().in8(0x1F7), 0x50) << "healed after one";
    // The commands above raised interrupts too, so the count starts again here.
    irqs = 0;
    task(0x21, 0, 0, 1, 3);
    m().ins16(0x1F0, kBuffer, 256);
    EXPECT_EQ(irqs, 1) << "no interrupt for sector 2";
    EXPECT_EQ(block_in_buffer(0), 0) << "sector 1 is in the buffer";
}

// The WDC ESDI board's 3 x 2 x 17 disk with its spare, the ID tables in the image's side record.
class EsdiTaskFile : public ::testing::Test {
  protected:
    void SetUp() override {
        image = dm.image("esdi.img", 102);
        storage::SideDiskGeometry g{};
        g.blocks = 102;
        g.cylinders = 3;
        g.heads = 2;
        g.sectors = 17;
        // 17 sectors and the spare. The spare is not counted in `blocks`, which stays 3 x 2 x 17 =
        // 102.
        g.slots = 18;
        g.raw_sector_bytes = 571;
        g.raw_track_bytes = 10416;
        g.bios_cylinders = 3;
        g.bios_heads = 2;
        g.bios_sectors = 17;
        geometry = g;
    }
    // The side record as another process of the machine sees it.
    void start(const std::string& faults = "") {
        std::string disk = testing::tf_disk("hd0", image, 0, 3, 2, 17,
                                            "cmos_type = 2\nmfr_list = [[1, 1, 1200]]\n" + faults);
        disk.replace(disk.find("kind = \"tf\""), 11, "kind = \"tf_esdi\"");
        dm.start(testing::without_adapter(
            testing::disk_profile("[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n" + disk)));
        // Made after dm.start() because it takes the address of a field in the running machine's
        // media; as the last member it is also destroyed before the machine.
        side = std::make_unique<storage::DiskSide>(image, storage::SideMedium::tf_esdi_disk, geometry,
                                                   &storage::disk_media(m(), 0)->side_serial);
    }
    Machine& m() { return dm.m(); }
    // One sector through the ports; the status and error it ends with.
    std::pair<uint8_t, uint8_t> sector(uint8_t cmd, uint16_t cyl, uint8_t head, uint8_t id,
                                       uint8_t fill = 0) {
        m().out8(0x1F2, 1);
        m().out8(0x1F3, id);
        m().out8(0x1F4, uint8_t(cyl));
        m().out8(0x1F5, uint8_t(cyl >> 8));
        m().out8(0x1F6, uint8_t(0xA0 | head));
        m().out8(0x1F7, cmd);
        // A command that fails at once raises no DRQ, so the transfer is skipped and the buffer
        // keeps its old contents.
        if (cmd == 0x30 && (m().in8(0x3F6) & 0x08)) {
            for (uint32_t i = 0; i < 512; ++i) m().mem().write8(kBuffer.linear() + i, fill);
            m().outs16(0x1F0, kBuffer, 256);
        } else if (cmd == 0x20 && (m().in8(0x3F6) & 0x08)) {
            m().ins16(0x1F0, kBuffer, 256);
        }
        // Braces evaluate left to right, so the status is read before the error.
        return {m().in8(0x1F7), m().in8(0x1F1)};
    }
    std::vector<storage::SideIdSlot> table(uint32_t c, uint32_t h) { return side->id_table(c, h); }

    testing::DiskMachine dm;
    std::string image;
    storage::SideDiskGeometry geometry{};
    std::unique_ptr<storage::DiskSide> side;
};

TEST_F(EsdiTaskFile, IdZeroReachesTheSpareWhoseDataTheSideRecordKeeps) {
    start();
    EXPECT_EQ(sector(0x30, 1, 0, 0, 0x6B).first, 0x50);
    EXPECT_EQ(sector(0x20, 1, 0, 0).first, 0x58 & ~0x08);
    EXPECT_EQ(m().mem().read8(kBuffer.linear() + 100), 0x6B);
    std::vector<uint8_t> kept(512);
    side->sector_data(1, 0, 0, kept);
    EXPECT_EQ(kept[0], 0x6B) << "the spare's bytes are in the side record";
    EXPECT_EQ(sector(0x20, 1, 0, 18).second, 0x10) << "no slot holds ID 18";
    // A translated geometry has no sector 0: the spare is out of reach.
    m().out8(0x1F2, 34);
    m().out8(0x1F6, 0xA0);
    m().out8(0x1F7, 0x91);
    EXPECT_EQ(sector(0x20, 0, 0, 0).second, 0x10);
    // Block 1 x 34 + 33 = 67 is cylinder 1, head 1, sector 17 of the native geometry.
    EXPECT_EQ(sector(0x20, 1, 0, 34).first, 0x50) << "block 67 of the translated view";
}

TEST_F(EsdiTaskFile, AManufacturersDefectFailsUntilItsSlotIsFlaggedOrItsIdMoved) {
    start(
        "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"slot 2 0 5 any unc\"\n"
        "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"track 0 1 read amnf\"\n");
    // Slot 3 of track 1 1 (bytes from index 1200) is a real defect: unflagged it is unreadable.
    EXPECT_EQ(sector(0x20, 1, 1, 3), std::make_pair(uint8_t(0x51), uint8_t(0x40)));
    std::vector<storage::SideIdSlot> t = table(1, 1);
    t[2].flag = storage::kSlotBad;
    side->set_id_table(1, 1, t);
    EXPECT_EQ(sector(0x20, 1, 1, 3), std::make_pair(uint8_t(0x51), uint8_t(0x80))) << "flagged: BBK";
    // Slot 3 still holds ID 3 with its bad flag, so the read succeeds only if the unflagged slot
    // 18 is preferred.
    t[17].sector = 3;  // ID 3 spared into slot 18
    side->set_id_table(1, 1, t);
    EXPECT_EQ(sector(0x20, 1, 1, 3).first, 0x50);

    EXPECT_EQ(sector(0x40, 2, 0, 5).second, 0x40) << "the slot fault";
    t = table(2, 0);
    // The fault belongs to the slot, not the ID: slot 5 takes the spare's ID 0 and the bad flag,
    // while ID 5 moves to slot 18.
    t[4] = {storage::kSlotBad, 0, 2, 0, 2};
    t[17].sector = 5;
    side->set_id_table(2, 0, t);
    EXPECT_EQ(sector(0x40, 2, 0, 5).first, 0x50) << "the ID left the bad slot";

    EXPECT_EQ(sector(0x20, 0, 1, 9).second, 0x01);
    side->add_healed({uint8_t(storage::HealedWhere::track), {}, 0, 1});
    EXPECT_EQ(sector(0x20, 0, 1, 9).first, 0x50) << "a formatted track's logical faults are healed";
}

TEST(TaskFileEmulation, TheAdaptersFirstDrivesAnswerByTheirBlocks) {
    testing::DiskMachine dm;
    std::string image = dm.image("s.img", 5000);
    FILE* f = std::fopen(image.c_str(), "r+b");
    std::fseek(f, 1100L * 512, SEEK_SET);
    std::fputc(0x77, f);
    std::fclose(f);
    // The adapter stays in the profile here, and no 91h is sent, so the default geometry does the
    // translation.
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
    // The planted byte is the first of the block, hence the low half of the first word.
    EXPECT_EQ(m.in16(0x1F0) & 0xFF, 0x77);
    m.out8(0x1F6, 0xB0);
    EXPECT_EQ(m.in8(0x1F7), 0x00) << "the adapter's second drive is absent";
}

}  // namespace
}  // namespace pcsim
