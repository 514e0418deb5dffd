// The SCSI host adapter at the register level: the mailbox and its semaphore, the configuration
// commands, command blocks with bus-master transfers, the level-triggered line, disk faults.
#include "platform/devices/scsi_adapter.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/disk_test_support.hpp"
#include "platform/devices/pic.hpp"

namespace pcsim {
namespace {

constexpr uint16_t kBase = 0x1000;
constexpr uint32_t kBlock = 0x30000;  // the command block
// start() fills the first 64 bytes here with AAh, which lets a test tell a byte the adapter wrote
// from one it left alone.
constexpr uint32_t kData = 0x31000;

class Adapter : public ::testing::Test {
  protected:
    // Starts a machine with 20000 blocks at target 0 and 5000 at target 1, after applying the
    // edits to the profile as text replacements. A text to replace has to occur in the profile:
    // find() would otherwise give npos and replace() would throw std::out_of_range.
    void start(const std::string& extra = "", const std::string& memory = "15360",
               std::vector<std::pair<std::string, std::string>> edits = {},
               const std::string& hd0_keys = "") {
        std::string disks = testing::scsi_disk("hd0", dm.image("hd0.img", 20000), 0, hd0_keys) +
                            testing::scsi_disk("hd1", dm.image("hd1.img", 5000), 1);
        std::string p = testing::disk_profile(disks, extra);
        edits.emplace_back("extended_kb = 15360", "extended_kb = " + memory);
        for (const auto& [from, to] : edits) p.replace(p.find(from), from.size(), to);
        dm.start(p);
        for (uint32_t i = 0; i < 64; ++i) m().mem().write8(kData + i, 0xAA);
    }
    Machine& m() { return dm.m(); }
    uint8_t in(uint16_t off) { return m().in8(uint16_t(kBase + off)); }
    void out(uint16_t off, uint8_t v) { m().out8(uint16_t(kBase + off), v); }

    // A polled exchange; false when the semaphore or the completion never came.
    bool mailbox(uint8_t tag, uint8_t cmd, uint16_t param, uint32_t address) {
        // Writing 01h asks for the semaphore and reading it back tells the outcome; anything but
        // 01h ends the exchange before a mailbox register is touched.
        out(0xC8A, 0x01);
        if (in(0xC8A) != 0x01) return false;
        out(0xC90, tag);
        out(0xC91, cmd);
        m().out16(kBase + 0xC92, param);
        // The address goes in as two halves, 30000h as 0000h and 0003h, and has to be in place
        // before the doorbell at C8Dh starts the command.
        m().out16(kBase + 0xC94, uint16_t(address));
        m().out16(kBase + 0xC96, uint16_t(address >> 16));
        out(0xC8D, 0x80);
        // The completion needs machine time to pass, so the machine idles between polls. The 100
        // rounds bound the wait: a completion that fails to come gives false instead of hanging
        // the test.
        for (int i = 0; i < 100 && !(in(0xC8F) & 0x80); ++i) m().idle();
        return in(0xC8F) & 0x80;
    }
    // Ends an exchange once its results are read. With C89h at 01h the interrupt request stays up
    // until this has run.
    void acknowledge() {
        out(0xC8F, 0x80);
        out(0xC8B, 0x00);
    }
    uint16_t status() { return m().in16(kBase + 0xC9A); }
    uint16_t reply() { return m().in16(kBase + 0xC9C); }

    // A command block for `target` with the CDB; returns the status word.
    uint16_t scsi(uint8_t target, std::vector<uint8_t> cdb, uint32_t length, uint32_t data,
                  uint8_t flags = 0) {
        // The block holds target and flags in byte 0, the CDB length in byte 1, the data length at
        // 2, the data address at 6 and the CDB from 18. Clearing 32 bytes first removes what a
        // longer CDB of an earlier call left behind.
        Memory& mem = m().mem();
        for (uint32_t i = 0; i < 32; ++i) mem.write8(kBlock + i, 0);
        uint8_t byte0 = uint8_t(target << 3 | flags);
        mem.write8(kBlock, byte0);
        mem.write8(kBlock + 1, uint8_t(cdb.size()));
        mem.write32(kBlock + 2, length);
        mem.write32(kBlock + 6, data);
        for (size_t i = 0; i < cdb.size(); ++i) mem.write8(uint32_t(kBlock + 18 + i), cdb[i]);
        EXPECT_TRUE(mailbox(byte0, 0x01, uint16_t(18 + cdb.size()), kBlock));
        EXPECT_EQ(in(0xC98), byte0) << "the tag comes back";
        uint16_t s = status();
        acknowledge();
        return s;
    }
    static std::vector<uint8_t> rw10(uint8_t op, uint32_t lba, uint16_t blocks) {
        return {op,           0, uint8_t(lba >> 24),   uint8_t(lba >> 16), uint8_t(lba >> 8),
                uint8_t(lba), 0, uint8_t(blocks >> 8), uint8_t(blocks),    0};
    }
    // Bit 3 of controller 1 is IRQ 8 + 3 = 11, the line the unedited profile gives the adapter.
    bool line_requested() { return m().find_device<Pic>()->requests(1) & 0x08; }

    testing::DiskMachine dm;
};

TEST_F(Adapter, ConfigurationRepliesComeFromTheSlotsKeys) {
    start();
    struct {
        uint16_t sub;
        uint16_t reply;
    } cases[] = {{1, 0 << 1 | 1 << 4}, {2, 0}, {3, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(mailbox(1, 0x41, c.sub, 0)) << c.sub;
        EXPECT_EQ(in(0xC98), 1);
        EXPECT_EQ(status(), 0);
        EXPECT_EQ(reply(), c.reply) << c.sub;
        acknowledge();
    }
    ASSERT_TRUE(mailbox(1, 0x42, 0, 0));
    EXPECT_EQ(in(0xC9C), 1);
    EXPECT_EQ(in(0xC9D), 0);
    acknowledge();
}

// Edits three keys and repeats the three questions, so a reply stuck at its default shows up: the
// first word turns from 0010h to 7 << 1 | 7 << 4 = 007Eh.
TEST_F(Adapter, SlotKeysChangeTheReplies) {
    start("", "15360",
          {{"irq = 11", "irq = 15"},
           {"configured_ids = [0, 1]", "configured_ids = []"},
           {"access_mode = 0", "access_mode = 1"}});
    struct {
        uint16_t sub;
        uint16_t reply;
    } cases[] = {{1, 7 << 1 | 7 << 4}, {2, 3}, {3, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(mailbox(1, 0x41, c.sub, 0)) << c.sub;
        EXPECT_EQ(reply(), c.reply) << c.sub;
        acknowledge();
    }
}

// Drives the registers by hand, since mailbox() would hide the states in between. A second request
// while the semaphore is held reads 03h; the doorbell or a plain 00h gives it back.
TEST_F(Adapter, SemaphoreIsTakenOnceAndFreedAtTheDoorbell) {
    start();
    out(0xC8A, 0x01);
    EXPECT_EQ(in(0xC8A), 0x01);
    out(0xC8A, 0x01);
    EXPECT_EQ(in(0xC8A), 0x03) << "held";
    out(0xC91, 0x42);
    out(0xC8D, 0x80);
    out(0xC8A, 0x01);
    EXPECT_EQ(in(0xC8A), 0x01) << "the doorbell freed it";
    out(0xC8A, 0x00);
    out(0xC8A, 0x01);
    EXPECT_EQ(in(0xC8A), 0x01);
}

// Seven targets of two bytes make 14, with FFh FFh for the five that have no disk. The AAh filling
// means that even the zeros must have been written.
TEST_F(Adapter, DeviceTableListsEveryTarget) {
    start();
    ASSERT_TRUE(mailbox(1, 0x02, 14, kData));
    uint8_t expected[14] = {0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(m().mem().read8(kData + i), expected[i]) << i;
}

TEST_F(Adapter, TheLineIsDrivenOnlyWhileEnabledAndUntilAcknowledged) {
    start();
    out(0xC89, 0x00);
    ASSERT_TRUE(mailbox(1, 0x42, 0, 0));
    EXPECT_FALSE(line_requested()) << "C89h = 00h: no line";
    acknowledge();
    out(0xC89, 0x01);
    ASSERT_TRUE(mailbox(1, 0x42, 0, 0));
    EXPECT_TRUE(line_requested());
    acknowledge();
    EXPECT_FALSE(line_requested()) << "no stale request after a polled exchange";
}

// A target that takes 5 ms of machine time for every command.
class SlowTarget : public ScsiTarget {
  public:
    uint8_t peripheral_type() const override { return kScsiTypeTape; }
    ScsiTransfer transfer_of(std::span<const uint8_t>) const override { return {}; }
    uint8_t execute(std::span<const uint8_t>, std::span<uint8_t>) override {
        ++runs;
        return kScsiGood;
    }
    uint64_t duration_ns(std::span<const uint8_t>) const override { return 5'000'000; }
    int runs = 0;
};

// Rings the doorbell by hand, because mailbox() idles until the completion and could not look at
// the registers before it. The block is 18 bytes plus a 6-byte CDB of zeros, hence the length 24.
TEST_F(Adapter, ATargetsDurationPassesInMachineTimeBeforeTheCompletion) {
    start();
    SlowTarget slow;
    m().find_device<ScsiAdapter>()->attach(5, &slow);
    Memory& mem = m().mem();
    for (uint32_t i = 0; i < 24; ++i) mem.write8(kBlock + i, 0);
    mem.write8(kBlock, 5 << 3);
    mem.write8(kBlock + 1, 6);
    out(0xC8A, 0x01);
    out(0xC90, 5 << 3);
    out(0xC91, 0x01);
    m().out16(kBase + 0xC92, 24);
    m().out16(kBase + 0xC94, uint16_t(kBlock));
    m().out16(kBase + 0xC96, uint16_t(kBlock >> 16));
    uint64_t rung = m().now();
    out(0xC8D, 0x80);
    EXPECT_EQ(in(0xC8B) & 0x04, 0x04) << "the reply is not ready while the target works";
    EXPECT_EQ(in(0xC8F) & 0x80, 0) << "not complete at the doorbell";
    EXPECT_EQ(slow.runs, 0);
    while (!(in(0xC8F) & 0x80) && m().now() - rung < 50'000'000) m().idle();
    EXPECT_GE(m().now() - rung, 5'000'000u) << "complete only after the target's duration";
    EXPECT_EQ(slow.runs, 1);
    EXPECT_EQ(in(0xC8B) & 0x04, 0);
    EXPECT_EQ(in(0xC98), 5 << 3);
    acknowledge();
    // The target is a local of this test while the machine belongs to the fixture and outlives it,
    // so the adapter must let go of the pointer here. The checks above are EXPECT, which go on
    // after a failure; an ASSERT would return before this line.
    m().find_device<ScsiAdapter>()->attach(5, nullptr);
}

TEST_F(Adapter, BlocksMoveByBusMasterAboveSixteenMegabytes) {
    // 17408 KB of extended memory puts the end of memory at 18 MB, so kHigh lies inside it; the
    // default 15360 ends at 16 MB.
    start("", "17408");
    constexpr uint32_t kHigh = 0x1100000;  // 17 MB
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kHigh + i, uint8_t(i * 7));
    // Direction from the opcode: byte 0 is 00h for the write.
    EXPECT_EQ(scsi(0, rw10(0x2A, 100, 2), 1024, kHigh), 0);
    for (uint32_t i = 0; i < 1024; ++i) m().mem().write8(kHigh + i, 0);
    EXPECT_EQ(scsi(0, rw10(0x28, 100, 2), 1024, kHigh, 0x40), 0);
    for (uint32_t i = 0; i < 1024; i += 97) ASSERT_EQ(m().mem().read8(kHigh + i), uint8_t(i * 7)) << i;

    EXPECT_EQ(scsi(1, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, kData, 0x40), 0);
    // 4999 is 1387h, so the bytes are 00 00 13 87, which a little-endian read32 turns into
    // 87130000h.
    EXPECT_EQ(m().mem().read32(kData), 0x87130000u) << "last block 4999, big-endian";
    EXPECT_EQ(scsi(1, rw10(0x28, 0, 4), 512, kData), 0) << "the smaller length moves";
}

TEST_F(Adapter, ErrorsComeAsStatusAndSense) {
    start(R"(
[[faults.disk]]
disk = "hd0"
fault = "lba 300 read unc times 1"
)");
    // Keeps byte 0, byte 2 with the key and byte 12 with the additional code. Reading clears the
    // sense, so a second call sees none.
    auto sense = [&] {
        EXPECT_EQ(scsi(0, {0x03, 0, 0, 0, 18, 0}, 18, kData, 0x40), 0);
        return std::vector<uint8_t>{m().mem().read8(kData), m().mem().read8(kData + 2),
                                    m().mem().read8(kData + 12)};
    };
    EXPECT_EQ(scsi(0, rw10(0x28, 299, 4), 2048, kData), 0x0002);
    EXPECT_EQ(sense(), (std::vector<uint8_t>{0xF0, 0x03, 0x11}));
    EXPECT_EQ(sense(), (std::vector<uint8_t>{0x70, 0x00, 0x00})) << "sense is held until read once";
    EXPECT_EQ(scsi(0, rw10(0x28, 299, 4), 2048, kData), 0) << "times 1: healed";
    EXPECT_EQ(scsi(0, {0xC1, 0, 0, 0, 0, 0}, 0, 0), 0x0002);
    EXPECT_EQ(sense(), (std::vector<uint8_t>{0x70, 0x05, 0x20}));
    EXPECT_EQ(scsi(5, {0x00, 0, 0, 0, 0, 0}, 0, 0), 0x1100) << "no target 5: selection time-out";
    EXPECT_EQ(scsi(0, rw10(0x28, 20000, 1), 512, kData), 0x0002) << "past the last block";
}

TEST_F(Adapter, DefectDataListsThePrimaryList) {
    start("", "15360", {}, "p_list = [[12, 3, 8600], [40, 1, 100]]");
    // Byte 2 = 1Ch asks for both lists (10h and 08h) in format 04h. With room for 4 bytes just the
    // header arrives, yet it reports the full 16.
    EXPECT_EQ(scsi(0, {0x37, 0, 0x1C, 0, 0, 0, 0, 0, 4, 0}, 4, kData, 0x40), 0);
    EXPECT_EQ(m().mem().read8(kData + 2), 0);
    EXPECT_EQ(m().mem().read8(kData + 3), 16) << "two 8-byte descriptors";
    EXPECT_EQ(m().mem().read8(kData + 4), 0xAA) << "the allocation length is honoured";
    EXPECT_EQ(scsi(0, {0x37, 0, 0x1C, 0, 0, 0, 0, 0, 20, 0}, 20, kData, 0x40), 0);
    uint8_t first[8] = {0, 0, 12, 3, 0, 0, 0x21, 0x98};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m().mem().read8(kData + 4 + i), first[i]) << i;
}

// A reassigned block joins the grown list, which follows the P-list when byte 2 asks for both.
TEST_F(Adapter, DefectDataListsTheGrownListAfterThePrimaryList) {
    start("", "15360", {}, "p_list = [[12, 3, 8600]]");
    constexpr uint32_t kList = kData + 0x100;
    const uint8_t reassign[8] = {0, 0, 0, 4, 0, 0, 0x04, 0x72};  // LBA 1138
    for (uint32_t i = 0; i < 8; ++i) m().mem().write8(kList + i, reassign[i]);
    EXPECT_EQ(scsi(0, {0x07, 0, 0, 0, 0, 0}, 8, kList), 0);
    struct Case {
        uint8_t byte2;
        uint8_t length;
        std::vector<uint8_t> first;
    };
    // 1138 = cylinder 1, head 2, slot 4 of the 16-head, 63-sector view: 4 * 571 + 285 = 2569.
    const std::vector<uint8_t> primary = {0, 0, 12, 3, 0, 0, 0x21, 0x98};
    const std::vector<uint8_t> grown = {0, 0, 1, 2, 0, 0, 0x0A, 0x09};
    for (const Case& c : {Case{0x1C, 16, primary}, Case{0x14, 8, primary}, Case{0x0C, 8, grown}}) {
        // Refilled for each case, so bytes of the previous reply cannot pass for this one's.
        for (uint32_t i = 0; i < 24; ++i) m().mem().write8(kData + i, 0xAA);
        EXPECT_EQ(scsi(0, {0x37, 0, c.byte2, 0, 0, 0, 0, 0, 24, 0}, 24, kData, 0x40), 0);
        EXPECT_EQ(m().mem().read8(kData + 1), c.byte2);
        EXPECT_EQ(m().mem().read8(kData + 3), c.length) << int(c.byte2);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(m().mem().read8(kData + 4 + i), c.first[i]) << int(c.byte2);
        // With both lists the grown entry comes second: 4 header bytes plus 8 of the first entry
        // put it at 12.
        if (c.length == 16) {
            for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m().mem().read8(kData + 12 + i), grown[i]) << i;
        }
    }
}

}  // namespace
}  // namespace pcsim
