// The fixed-disk BIOS: its drives, tables and CMOS types, INT 13h over the adapter's disks and
// through the task-file ports, the hand-over of diskette calls, and DOS seeing what INT 13h wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/devices/disk_test_support.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/storage/image_format.hpp"

namespace pcsim {
namespace {

// ES:BX for each disk_call, linear 30000h. Tests fill and inspect this memory directly, so a
// pattern left by one call is still there for the next unless they clear it.
constexpr FarPtr kBuffer{0x3000, 0x0000};

// Issues INT 13h through the vector table, as a program would, and returns the registers as the
// handler left them. CX packs the address: CH holds the low eight cylinder bits, CL bits 6-7 the
// top two and CL bits 0-5 the sector, counted from 1. The defaults therefore address cylinder 0,
// head 0, sector 1.
Regs disk_call(Machine& m, uint8_t ah, uint8_t al, uint8_t dl, uint16_t cx = 1, uint8_t dh = 0) {
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.set_dl(dl);
    r.set_dh(dh);
    r.set_cx(cx);
    r.es = kBuffer.seg;
    r.set_bx(kBuffer.off);
    m.intr(0x13, r);
    return r;
}

// Checks that the drive count, the CMOS types, the AH=08h geometry and the tables behind vectors
// 41h and 46h agree on two adapter disks, one small enough for 16 heads and one that needs 64.
TEST(FixedDisk, AdapterDrivesAreTheBiosDrives) {
    testing::DiskMachine dm;
    std::string disks = testing::scsi_disk("hd0", dm.image("a.img", 41328), 0) +
                        testing::scsi_disk("hd1", dm.image("b.img", 2100000), 1);
    dm.start(testing::disk_profile(disks));
    Machine& m = dm.m();
    EXPECT_EQ(m.mem().read8(0x475), 2) << "0040:0075";
    // One nibble per drive, the first drive in the high one. Fh means the type does not fit a
    // nibble and stands in byte 19h or 1Ah instead.
    EXPECT_EQ(cmos_read(m, 0x12), 0xFF);
    EXPECT_EQ(cmos_read(m, 0x19), 46);
    EXPECT_EQ(cmos_read(m, 0x1A), 47);
    struct {
        uint8_t dl;
        uint8_t ch, cl, dh;
        uint16_t table_cyl;
        uint8_t table_heads;
    } cases[] = {
        {0x80, 39, 63, 15, 40, 16},            // 41327 / 1008 = 40 cylinders of 16 heads
        {0x81, 0x08, 63 | 0x00, 63, 520, 64},  // 2099999 / 1008 = 2083 > 1024: 520 of 64 heads
    };
    for (const auto& c : cases) {
        Regs r = disk_call(m, 0x08, 0, c.dl);
        EXPECT_FALSE(r.cf());
        EXPECT_EQ(r.dl(), 2);
        EXPECT_EQ(r.dh(), c.dh);
        // AH=08h returns the highest cylinder number, not the count. For 81h that is 519 = 207h:
        // CH gives 07h, and bit 7 of CL, 80h << 2, gives 200h.
        uint32_t max_cyl = uint32_t(r.ch()) | uint32_t(r.cl() & 0xC0) << 2;
        EXPECT_EQ(max_cyl + 1, c.table_cyl) << int(c.dl);
        EXPECT_EQ(r.cl() & 0x3F, 63);
        // The vector is used as a data pointer: the table begins with the cylinder count as a
        // word, and the head count follows at offset 2.
        FarPtr t = m.vector(c.dl == 0x80 ? 0x41 : 0x46);
        EXPECT_EQ(t.seg, 0xF000);
        EXPECT_EQ(m.mem().read16(m.mem().linear(t)), c.table_cyl);
        EXPECT_EQ(m.mem().read8(m.mem().linear(t) + 2), c.table_heads);
    }
    Regs r = disk_call(m, 0x15, 0, 0x80);
    EXPECT_EQ(r.ah(), 0x03);
    // CX:DX is the sector count, high word first. It follows the geometry, 40 * 16 * 63 = 40320,
    // and not the image's 41328 blocks.
    EXPECT_EQ(uint32_t(r.cx()) << 16 | r.dx(), 40u * 16 * 63);
    r = disk_call(m, 0x02, 1, 0x82);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x01) << "no drive 82h";
    EXPECT_EQ(m.mem().read8(0x474), 0x01);
}

TEST(FixedDisk, DisketteCallsGoThroughVector40) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    int seen = 0;
    // The hook counts the call and passes it on, so the diskette BIOS still answers and the
    // registers checked below are its own.
    Hook h = m.hook_vector(0x40, [&](Regs& r, const Chain& next) {
        ++seen;
        next(r);
    });
    Regs r = disk_call(m, 0x08, 0, 0x00);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.bl(), 4) << "the 1.44 MB drive A:";
    m.unhook(h);
}

// Moves data both ways across the adapter's disk and checks how planted faults surface, both those
// tied to a block and those tied to an INT 13h function.
TEST(FixedDisk, ReadAndWriteOnTheAdaptersDisk) {
    testing::DiskMachine dm;
    dm.start(testing::disk_profile(testing::scsi_disk("hd0", dm.image("a.img", 41328), 0) + R"(
[[faults.disk]]
disk = "hd0"
fault = "lba 2016 read unc"
[[faults.disk]]
disk = "hd0"
fault = "bios 4 any cf 20"
[[faults.disk]]
disk = "hd0"
fault = "bios 0C seek notready times 1"
[[faults.disk]]
disk = "hd0"
fault = "bios 0C write unc"
)"));
    Machine& m = dm.m();
    for (uint32_t i = 0; i < 1024; ++i) m.mem().write8(kBuffer.linear() + i, uint8_t(i ^ 0x3C));
    // Cylinder 1, head 15, sector 62: block (16 + 15) * 63 + 61 = 2014.
    Regs r = disk_call(m, 0x03, 2, 0x80, uint16_t(1 << 8 | 62), 15);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.al(), 2);
    // Clearing the buffer makes sure that the pattern found afterwards came from the disk and not
    // from the fill above.
    for (uint32_t i = 0; i < 1024; ++i) m.mem().write8(kBuffer.linear() + i, 0);
    r = disk_call(m, 0x02, 2, 0x80, uint16_t(1 << 8 | 62), 15);
    EXPECT_FALSE(r.cf());
    // Byte 600 lies in the second sector, so this also shows that the transfer went past the first
    // 512 bytes.
    EXPECT_EQ(m.mem().read8(kBuffer.linear() + 600), uint8_t(600 ^ 0x3C));
    // Blocks 2014 and 2015 are read before 2016 fails, hence AL = 2. Block 2016 is 2 * 1008, so
    // the transfer also crosses from the last head of cylinder 1 into cylinder 2.
    r = disk_call(m, 0x02, 4, 0x80, uint16_t(1 << 8 | 62), 15);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x10) << "block 2016 fails";
    EXPECT_EQ(r.al(), 2);
    // The sector field has six bits, so CX = 64 leaves sector 0 and sets bit 8 of the cylinder.
    r = disk_call(m, 0x02, 1, 0x80, 64, 0);
    EXPECT_EQ(r.ah(), 0x04) << "sector 64";
    r = disk_call(m, 0x04, 1, 0x80);
    EXPECT_EQ(r.ah(), 0x20) << "the planted carry of AH=04h";
    // AH=01h reports the status of the call before it, so it has to follow the failed AH=04h
    // directly.
    EXPECT_EQ(disk_call(m, 0x01, 0, 0x80).ah(), 0x20) << "the last status";
    r = disk_call(m, 0x0C, 0, 0x80);
    EXPECT_EQ(r.ah(), 0xAA) << "a drive effect gives the ROM's code for it";
    r = disk_call(m, 0x0C, 0, 0x80);
    EXPECT_FALSE(r.cf()) << "healed after one; a write fault never matches a seek";
}

// The second drive has 6 x 4 x 17 sectors but a table of 12 x 2 x 17. Both make 408 sectors, so
// the BIOS view reaches the whole disk with different cylinder and head numbers.
TEST(FixedDisk, TaskFileDrivesGoThroughThePorts) {
    testing::DiskMachine dm;
    dm.start(testing::without_adapter(testing::disk_profile(
        testing::tf_disk("hd0", dm.image("t.img", 102), 0, 3, 2, 17, "cmos_type = 2") +
        testing::tf_disk("hd1", dm.image("u.img", 6 * 4 * 17), 1, 6, 4, 17, R"(cmos_type = 48
fdpt = { cylinders = 12, heads = 2, sectors = 17 }
[[faults.disk]]
disk = "hd1"
fault = "lba 40 write idnf")"))));
    Machine& m = dm.m();
    // Type 2 fits the high nibble for the first drive. Type 48 does not fit the low one, which
    // holds Fh and sends the reader to byte 1Ah.
    EXPECT_EQ(cmos_read(m, 0x12), 0x2F);
    EXPECT_EQ(cmos_read(m, 0x1A), 48);
    EXPECT_EQ(m.mem().read8(0x475), 2);
    for (uint32_t i = 0; i < 512; ++i) m.mem().write8(kBuffer.linear() + i, 0x42);
    m.trace().set_enabled(true);
    uint64_t before = m.trace().total();
    // Drive 81h's BIOS view is 12 x 2 x 17: cylinder 5, head 1, sector 3 is block 5 * 34 + 17 + 2 = 189.
    Regs r = disk_call(m, 0x03, 1, 0x81, uint16_t(5 << 8 | 3), 1);
    EXPECT_FALSE(r.cf()) << std::hex << int(r.ah());
    EXPECT_GT(m.trace().total(), before) << "through the ports";
    // INT 76h ended each interrupt at both controllers: nothing is left in service.
    m.out8(0xA0, 0x0B);
    EXPECT_EQ(m.in8(0xA0) & 0x40, 0) << "IRQ 14 in service at the slave";
    m.out8(0x20, 0x0B);
    EXPECT_EQ(m.in8(0x20) & 0x04, 0) << "the cascade in service at the master";
    FILE* f = std::fopen((dm.image_dir() + "/u.img").c_str(), "rb");
    // Looks in the image file itself, past the BIOS. Taken in the drive's own 6 x 4 x 17 shape the
    // same address would be block 5 * 68 + 17 + 2 = 359, so finding the byte at 189 proves the
    // translation.
    std::fseek(f, 189L * 512, SEEK_SET);
    EXPECT_EQ(std::fgetc(f), 0x42);
    std::fclose(f);
    r = disk_call(m, 0x03, 1, 0x81, uint16_t(1 << 8 | 7), 0);  // block 34 + 6 = 40
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x04);
    // Block (2 * 2 + 1) * 17 + 16 = 101, the last of 102. Cylinder 3 in the next call is one too
    // many, as they count from 0.
    r = disk_call(m, 0x02, 1, 0x80, uint16_t(2 << 8 | 17), 1);
    EXPECT_FALSE(r.cf()) << "the last block of 80h";
    r = disk_call(m, 0x02, 1, 0x80, uint16_t(3 << 8 | 1), 0);
    EXPECT_EQ(r.ah(), 0x04) << "past the end";
}

TEST(FixedDisk, DosAndTheBiosSeeEachOthersWrites) {
    testing::DiskMachine dm;
    std::string image = dm.image_dir() + "/hd0.img";
    ASSERT_TRUE(storage::create_hard_disk_image(image, 20, "HARDDISK").ok);
    dm.start(testing::disk_profile(testing::scsi_disk("hd0", image, 0), "", true));
    Machine& m = dm.m();
    auto h = dos::create_file(m, "C:\\HELLO.TXT");
    ASSERT_TRUE(h.ok());
    const uint8_t text[] = "hello";
    dos::write_handle(m, h.value, text);
    dos::close_handle(m, h.value);
    // Find the directory entry with INT 13h, rename it there, and let DOS find the new name.
    bool found = false;
    // Starts at block 63, past the first track, and stops after the sector in which the entry was
    // found and rewritten.
    for (uint16_t lba = 63; lba < 400 && !found; ++lba) {
        uint16_t c = uint16_t(lba / 1008), rest = uint16_t(lba % 1008);
        // Packs the block number for 16 heads of 63 sectors. Block 399 gives cylinder 0, head 399
        // / 63 = 6 and sector 399 % 63 + 1 = 22.
        uint16_t cx = uint16_t((c & 0xFF) << 8 | (c >> 2 & 0xC0) | (rest % 63 + 1));
        ASSERT_FALSE(disk_call(m, 0x02, 1, 0x80, cx, uint8_t(rest / 63)).cf());
        // Points straight into the machine's memory, so the rename below changes the very buffer
        // that the write call sends to disk.
        uint8_t* sector = m.mem().raw(kBuffer.linear(), 512).data();
        for (int e = 0; e < 16; ++e) {
            // A directory entry is 32 bytes, 16 to a sector, and starts with the name padded to 8
            // + 3 characters without a dot.
            if (std::memcmp(sector + e * 32, "HELLO   TXT", 11) != 0) continue;
            std::memcpy(sector + e * 32, "WORLD   TXT", 11);
            ASSERT_FALSE(disk_call(m, 0x03, 1, 0x80, cx, uint8_t(rest / 63)).cf());
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // DOS created the file under the old name, so a directory sector it kept from then would make
    // both checks fail.
    EXPECT_TRUE(dos::get_attributes(m, "C:\\WORLD.TXT").ok());
    EXPECT_FALSE(dos::get_attributes(m, "C:\\HELLO.TXT").ok());
}

}  // namespace
}  // namespace pcsim
