// The disk adapters' BIOS functions beyond the PC set: the SCSI BIOS's 1Ah and D0h, the MCA machine's
// POS slots and system configuration, the MCA ESDI BIOS's format unit with its progress calls and
// its 1Ch queries.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios/ebda.hpp"
#include "platform/devices/disk_test_support.hpp"
#include "platform/storage/disk_side.hpp"

namespace pcsim {
namespace {

// Drives the SCSI and MCA ESDI disk BIOS calls on a simulated machine and checks the registers,
// the transfer buffer and the disk's side record. INT 13h is called through one helper that aims
// ES:BX at the same buffer, so a later call may overwrite an earlier result. The ESDI tests patch
// the profile text before starting their machine. In the repair tests a planted fault first makes
// a read fail, so that the same read's later success proves the repair.
constexpr FarPtr kBuffer{0x3000, 0x0000};

// CX packs the low eight cylinder bits above the sector, which counts from 1; calls that take no
// address use it for other arguments, such as a list length or format modifiers.
Regs disk_call(Machine& m, uint8_t ah, uint8_t al, uint16_t cx = 1, uint8_t dh = 0) {
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.set_dl(0x80);
    r.set_dh(dh);
    r.set_cx(cx);
    r.es = kBuffer.seg;
    r.set_bx(kBuffer.off);
    m.intr(0x13, r);
    return r;
}

TEST(ScsiBios, BlockAddressQueryFeatureAndReassign) {
    testing::DiskMachine dm;
    std::string image = dm.image("a.img", 3 * 1008 + 64);
    dm.start(testing::disk_profile(testing::scsi_disk("hd0", image, 0) +
                                   "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 read unc\"\n"));
    Machine& m = dm.m();
    // Block 1138 is 1 * 1008 + 2 * 63 + 4, as sector 5 lies four past the track's first.
    Regs r = disk_call(m, 0xD0, 0x0B, uint16_t(1 << 8 | 5), 2);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(uint32_t(r.cx()) << 16 | r.dx(), 1138u) << "cylinder 1, head 2, sector 5 of 16 x 63";
    disk_call(m, 0xD0, 0x10);
    EXPECT_EQ(m.mem().read8(kBuffer.linear() + 2), 1) << "the feature flag is on at power-on";
    EXPECT_FALSE(disk_call(m, 0xD0, 0x11, 0x0000).cf());
    EXPECT_EQ(m.mem().read8(ebda_base(m) + kEbdaScsiFeature), 0);
    EXPECT_TRUE(disk_call(m, 0x02, 1, uint16_t(1 << 8 | 5), 2).cf()) << "block 1138 fails";
    // A four-byte header whose last two bytes give the length of what follows, 4, then the block
    // address with its high byte first: 0472h is 1138.
    const uint8_t list[8] = {0, 0, 0, 4, 0, 0, 0x04, 0x72};
    for (uint32_t i = 0; i < 8; ++i) m.mem().write8(kBuffer.linear() + i, list[i]);
    EXPECT_FALSE(disk_call(m, 0xD0, 0x07, 8).cf());
    EXPECT_FALSE(disk_call(m, 0x02, 1, uint16_t(1 << 8 | 5), 2).cf()) << "reassigned: healed";
    std::string side;
    for (const std::string& l : storage::describe_disk_side(image)) side += l + "\n";
    EXPECT_NE(side.find("grown list: 1138"), std::string::npos) << side;
    EXPECT_FALSE(disk_call(m, 0x1A, 0x00, 0).cf());
    EXPECT_FALSE(disk_call(m, 0x19, 0).cf()) << "park";
}

class McaEsdiBios : public ::testing::Test {
  protected:
    // The extra text directly follows the disk's own keys, so plain keys at its front still belong
    // to that disk. If the slot, bus or disk marker is missing from the profile, the string edit
    // throws out_of_range and the test stops there.
    void start(const std::string& more = "") {
        std::string p = testing::without_adapter(testing::disk_profile(
            "[[disk]]\nname = \"hd0\"\nimage = \"" + dm.image("e.img", 10 * 4 * 17) +
            "\"\nkind = \"mca_esdi\"\ncylinders = 10\nheads = 4\nsectors = 17\nprimary_defects = [5]\n" +
            more));
        size_t video = p.find("[[slot]]\nnumber = 2\n");
        p.erase(video, p.find("\n# ", video) - video);
        p.replace(p.find("eisa = true "), 11, "eisa = false\nmca = true");
        p.insert(p.find("[[disk]]"), "[[slot]]\nnumber = 6\nboard = \"mca_esdi\"\n\n");
        dm.start(p);
    }
    Machine& m() { return dm.m(); }
    testing::DiskMachine dm;
};

TEST_F(McaEsdiBios, PosSlotsAndTheMicroChannelBit) {
    start();
    Regs c;
    c.set_ah(0xC0);
    m().intr(0x15, c);
    EXPECT_EQ(m().mem().read8(m().mem().linear({c.es, uint16_t(c.bx() + 5)})) & 0x02, 0x02);
    for (uint8_t slot = 0; slot < 8; ++slot) {
        // Bit 3 opens slot set-up and the low bits choose the slot, so slot 6 is 0Eh; its id then
        // reads low byte at 100h, high byte at 101h.
        m().out8(0x96, uint8_t(0x08 + slot));
        m().out8(0x94, 0xFF);
        uint16_t id = uint16_t(m().in8(0x100) | m().in8(0x101) << 8);
        EXPECT_EQ(id, slot == 6 ? 0xDDFF : 0xFFFF) << int(slot);
    }
    m().out8(0x96, 0x00);
}

TEST_F(McaEsdiBios, FormatUnitProgressByPhaseAndTheHooksCarry) {
    start("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 40 read unc\"\n");
    int formatted = 0, analysed = 0, stop_after = -1;
    // AL 2 marks a format step, and other 0Fh calls count as analysis. With stop_after at -1 carry
    // stays clear and the format runs on; at 3 the fourth call returns carry.
    Hook h = m().hook_vector(0x15, [&](Regs& r, const Chain& next) {
        if (r.ah() != 0x0F) return next(r);
        (r.al() == 2 ? formatted : analysed) += 1;
        r.set_cf(stop_after >= 0 && formatted + analysed > stop_after);
    });
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kBuffer.linear() + i, 0xFF);
    // Block 40 is 2 * 17 + 6: cylinder 0, head 2, sector 7.
    EXPECT_TRUE(disk_call(m(), 0x02, 1, uint16_t(0 << 8 | ((40 % 17) + 1)), 40 / 17 % 4).cf())
        << "block 40 fails before the format";
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kBuffer.linear() + i, 0xFF);
    // The modifiers ask for progress calls (10h), surface analysis (08h) and an updated secondary
    // map (04h).
    Regs f = disk_call(m(), 0x1A, 0, 0x10 | 0x08 | 0x04);
    EXPECT_FALSE(f.cf());
    EXPECT_EQ(formatted, 10) << "one call per cylinder formatted";
    EXPECT_EQ(analysed, 10) << "and per cylinder analysed";
    EXPECT_FALSE(disk_call(m(), 0x02, 1, uint16_t(0 << 8 | ((40 % 17) + 1)), 40 / 17 % 4).cf())
        << "the analysis spared it";
    std::string side;
    for (const std::string& l : storage::describe_disk_side(dm.image_dir() + "/e.img")) side += l + "\n";
    EXPECT_NE(side.find("secondary map: 40"), std::string::npos)
        << "the primary defect 5 stays out: " << side;
    formatted = analysed = 0;
    // Without the analysis bit only format calls come; the refused fourth call is itself counted,
    // hence 4.
    stop_after = 3;
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kBuffer.linear() + i, 0xFF);
    EXPECT_TRUE(disk_call(m(), 0x1A, 0, 0x10).cf()) << "a carry from the hook stops it";
    EXPECT_EQ(formatted, 4);
    // The hook refers to this function's locals, so it must go before they do.
    m().unhook(h);
}

TEST_F(McaEsdiBios, QueriesAndThePlantedCommandStatus) {
    start(
        "secondary_map_unreadable = true\n[[faults.disk]]\ndisk = \"hd0\"\nfault = \"cmdstatus 12 cmderr 0 "
        "deverr 131\"\n");
    EXPECT_FALSE(disk_call(m(), 0x1C, 0x0A).cf());
    EXPECT_EQ(m().mem().read8(kBuffer.linear()) & 0x10, 0x10) << "the secondary map is unreadable";
    EXPECT_EQ(m().mem().read16(kBuffer.linear() + 6), 10);
    EXPECT_EQ(m().mem().read8(kBuffer.linear() + 8), 4);
    EXPECT_EQ(m().mem().read8(kBuffer.linear() + 9), 17);
    // Cylinder 2, head 1, sector 3 is block 9 * 17 + 2 = 155, with the low word at offset 8 and
    // the high word at 10.
    EXPECT_FALSE(disk_call(m(), 0x1C, 0x0E, uint16_t(2 << 8 | 3), 1).cf());
    EXPECT_EQ(m().mem().read16(kBuffer.linear() + 8), (2 * 4 + 1) * 17 + 2) << "ABA = RBA";
    EXPECT_EQ(m().mem().read16(kBuffer.linear() + 10), 0);
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kBuffer.linear() + i, 0xFF);
    EXPECT_TRUE(disk_call(m(), 0x1A, 0, 0x04).cf());
    // Reads back the status that the failed format left, so the format has to come first.
    disk_call(m(), 0x1C, 0x08);
    EXPECT_EQ(m().mem().read8(kBuffer.linear() + 1), 12) << "command status";
    EXPECT_EQ(m().mem().read8(kBuffer.linear() + 2), 131) << "device error";
    Regs p = disk_call(m(), 0x08, 0);
    EXPECT_EQ(p.dh(), 3);
    EXPECT_EQ(p.cl() & 0x3F, 17);
}

TEST(McaProfile, RefusedSlotsAndDisks) {
    testing::DiskMachine dm;
    std::string base = testing::without_adapter(testing::disk_profile(""));
    size_t video = base.find("[[slot]]\nnumber = 2\n");
    base.erase(video, base.find("\n# ", video) - video);
    std::string mca = base;
    mca.replace(mca.find("eisa = true "), 11, "eisa = false\nmca = true");
    struct Case {
        std::string profile, names;
    };
    const Case cases[] = {
        {mca + "[[slot]]\nnumber = 8\nboard = \"mca_esdi\"\n", "POS slots are 0-7"},
        {mca + "[[slot]]\nnumber = 1\nboard = \"scsi\"\n", "mca_st506"},
        {mca + "[[slot]]\nnumber = 1\n", "pos_id"},
        {mca + "[[slot]]\nnumber = 1\npos_id = 0x10000\n", "pos_id"},
        {mca + "[[disk]]\nname = \"x\"\nimage = \"x.img\"\nkind = \"mca_esdi\"\ncylinders = 2\nheads = "
               "1\nsectors = 17\n",
         "ESDI adapter"},
        {base + "[[disk]]\nname = \"x\"\nimage = \"x.img\"\nkind = \"mca_esdi\"\ncylinders = 2\nheads = "
                "1\nsectors = 17\n",
         "MCA machine"},
    };
    for (const Case& c : cases) {
        std::string why;
        // An accepted profile leaves why empty, so the search below fails and the case is
        // reported.
        try {
            dm.start(c.profile);
        } catch (const std::exception& e) {
            why = e.what();
        }
        EXPECT_NE(why.find(c.names), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace pcsim
