// The system-board overlay loaded into a test program as the configuration utility loads it: its
// image, the CFG text read back, loads from CMOS and stores into it, the factory defaults, the
// refused calls and the i860's IRQ from the EISA configuration memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "overlay/boardovl/cfg_parse.hpp"
#include "overlay/boardovl/cfg_text.hpp"
#include "overlay/boardovl/image.hpp"
#include "platform/bios/cmos_ports.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/dos/exec.hpp"
#include "platform/machine/stub.hpp"
#include "platform/machine/stub_ids.hpp"
#include "testfw/tests/test_support.hpp"
#include "tools/standins/overlay_loader.hpp"

namespace {

using tfwtest::DosMachine;
using Bytes = std::vector<uint8_t>;

// The functions in the order of the overlay's records and of its CFG text. SLOTSET counts the same
// functions from 1, so kDriveC, 2 here, is /C:3 on its command line.
enum Fn {
    kDriveA,
    kDriveB,
    kDriveC,
    kDriveD,
    kDisplay,
    kBase,
    kExt,
    kReserved,
    kTest,
    kSpecial,
    kMouse,
    kI860,
    kWeitek,
    kLimit
};

// A machine with the image on A: and the overlay loaded by the stand-in's loader.
class Overlay {
  public:
    // The image must be on the drive before the load. The loader is given the path of the program,
    // beside which the overlay lies, and an empty string means that it loaded.
    explicit Overlay(const std::string& profile = pcsim::testing::virtual_profile()) : dm_(profile) {
        Bytes image = boardovl::image_bytes();
        tfwtest::write_file(dm_.m(), "B:\\BOARDOVL.OVL", std::string(image.begin(), image.end()));
        EXPECT_EQ(loader_.load("B:\\SLOTSET.EXE"), "");
    }
    pcsim::Machine& m() { return dm_.m(); }
    pcsim::standins::OverlayLoader& ovl() { return loader_; }
    uint8_t cmos(uint8_t reg) { return pcsim::cmos_port_read(m(), reg); }
    void set_cmos(uint8_t reg, uint8_t v) { pcsim::cmos_port_write(m(), reg, v); }
    // Makes the checksum fit after set_cmos: the 16-bit sum of registers 10h to 2Dh, high byte in
    // 2Eh and low byte in 2Fh. A sum of 0123h is stored as 01h and 23h.
    void set_sum() {
        uint16_t sum = 0;
        for (uint8_t r = 0x10; r <= 0x2D; ++r) sum = uint16_t(sum + cmos(r));
        set_cmos(0x2E, uint8_t(sum >> 8));
        set_cmos(0x2F, uint8_t(sum));
    }
    // Checks the stored sum against the registers without changing them.
    bool sum_holds() {
        uint16_t sum = 0;
        for (uint8_t r = 0x10; r <= 0x2D; ++r) sum = uint16_t(sum + cmos(r));
        return sum == uint16_t(cmos(0x2E) << 8 | cmos(0x2F));
    }
    uint16_t load() { return loader_.call(0, 0); }

  private:
    // Declared before the loader, so the machine is destroyed after it.
    DosMachine dm_;
    pcsim::standins::OverlayLoader loader_;
};

TEST(BoardOverlay, TheImageCarriesItsEntryDefaultsAndCfgText) {
    Bytes b = boardovl::image_bytes();
    ASSERT_EQ(b.size(), boardovl::image_size());
    // The image starts with eight zero bytes, then the 16-byte entry stub at 08h, the default
    // pairs from 20h, and the CFG text from 1100h up to a closing zero.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[size_t(i)], 0);
    std::array<uint8_t, 16> stub = pcsim::stub_bytes({pcsim::kOverlayBoardEntry, 0, {}});
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), b.begin() + 8));
    EXPECT_EQ(std::string(b.begin() + 0x1100, b.end() - 1), boardovl::cfg_text());
    EXPECT_EQ(b.back(), 0);
    // A pair takes two bytes, so the 51st starts at 20h + 100, which is 84h.
    EXPECT_EQ(b[0x20 + 2 * 50], 0x3F) << "the 51st default pair is 3Fh 00h";
}

TEST(BoardOverlay, TheCfgTextReadsBackInRecordOrder) {
    std::vector<boardovl::CfgFunction> f = boardovl::parse_cfg(boardovl::cfg_text());
    const std::vector<std::string> names = {"Drive A",
                                            "Drive B",
                                            "Drive C",
                                            "Drive D",
                                            "Primary Display",
                                            "Base Memory",
                                            "Extended Memory",
                                            "Reserved Memory",
                                            "Power-On Memory Test",
                                            "Special Regions",
                                            "Mouse Port",
                                            "I860 CPU",
                                            "Weitek Coprocessor",
                                            "Extended Memory 16MB Limit"};
    // The order matters as much as the names: records are addressed by position, as in Fn.
    ASSERT_EQ(f.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(f[i].name, names[i]);
    EXPECT_EQ(f[0].group, "Floppy Drives");
    EXPECT_EQ(f[4].group, "");
    EXPECT_EQ(f[9].group, "System Memory Options");
    // Choice 37, the last of the 38, is what the load test expects when there is no drive.
    EXPECT_EQ(f[2].lists[0].choices.size(), 38u);
    EXPECT_EQ(f[2].lists[0].choices[37], "Not Present");
    EXPECT_EQ(f[9].lists.size(), 8u);
    EXPECT_EQ(f[9].lists[1].name, "Caching Remapped Memory");
    EXPECT_EQ(f[9].lists[1].choices[0], "Enabled");
    EXPECT_NE(boardovl::cfg_text().find("TYPE = \"MEM\"\nFUNCTION = \"Base Memory\""), std::string::npos);
}

TEST(BoardOverlay, LoadFillsTheRecordsFromCmos) {
    // Registers to set, then the record byte that load must give for them.
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> cmos;
        int function, index;
        uint8_t want;
    };
    // Register 12h has drive C in its high half and drive D in its low half, and Fh there sends
    // the type to 19h or 1Ah. Type 20, 14h in 19h, is choice 22. Sizes are in KB with the low byte
    // first: 80h and 02h make 280h, 640 KB, and 00h and 90h make 9000h, 36 MB, which is above the
    // 32 MB limit.
    const Case cases[] = {
        {"diskette A 1.44MB", {{0x10, 0x40}}, kDriveA, 0, 4},
        {"diskette type above 4 reads as 0", {{0x10, 0x07}}, kDriveB, 0, 0},
        {"no hard disk C", {{0x12, 0x00}}, kDriveC, 0, 37},
        {"type 2 on C", {{0x12, 0x20}}, kDriveC, 0, 5},
        {"extended type 20 on C", {{0x12, 0xF0}, {0x19, 0x14}}, kDriveC, 0, 22},
        {"SCSI variant on D", {{0x12, 0x0F}, {0x1A, 0x2F}, {0x25, 0x08}}, kDriveD, 0, 2},
        {"an extended type past the list", {{0x12, 0x0F}, {0x1A, 0x30}}, kDriveD, 0, 37},
        {"512KB", {{0x15, 0x00}, {0x16, 0x02}}, kBase, 0, 0},
        {"640KB", {{0x15, 0x80}, {0x16, 0x02}}, kBase, 0, 1},
        {"16 MB: two 8 MB banks", {{0x20, 0x03}, {0x21, 0x03}}, kExt, 1, 0xE0},
        {"no bank", {{0x20, 0x00}}, kExt, 1, 0},
        {"remapped memory", {{0x1E, 0x10}}, kSpecial, 0, 1},
        {"C000 shadowing", {{0x1D, 0x20}}, kSpecial, 5, 1},
        {"i860 present", {{0x34, 0x02}}, kI860, 0, 1},
        {"i860 memory 8 MB", {{0x23, 0x00}, {0x24, 0x20}}, kI860, 2, 8},
        {"i860 memory above 32 MB loads as 0", {{0x23, 0x00}, {0x24, 0x90}}, kI860, 2, 0},
        {"Weitek", {{0x34, 0x01}}, kWeitek, 0, 1},
        {"16 MB limit", {{0x1C, 0x80}}, kLimit, 0, 1},
    };
    for (const Case& c : cases) {
        Overlay o;
        for (auto [reg, v] : c.cmos) o.set_cmos(reg, v);
        // Without a matching checksum the CMOS could count as invalid, and the case would then
        // depend on more than its own registers.
        o.set_sum();
        EXPECT_EQ(o.load(), 0) << c.what;
        EXPECT_EQ(o.ovl().selection(c.function, c.index), c.want) << c.what;
    }
}

// The counterpart of the load test: choices go in as records and must come out as CMOS registers
// with a fresh checksum, then load back as the same choices.
TEST(BoardOverlay, StoreWritesTheChoicesAndTheChecksum) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, int, uint8_t>> choose;
        std::vector<std::pair<uint8_t, uint8_t>> want;
    };
    // The second row also removes drive C, so that register 12h is exactly 0Fh: 0 for no drive C
    // and Fh for drive D's extended type.
    const Case cases[] = {
        {"drive C type 20", {{kDriveC, 0, 22}}, {{0x19, 0x14}}},
        {"drive D UNIX/XENIX", {{kDriveD, 0, 2}, {kDriveC, 0, 37}}, {{0x12, 0x0F}, {0x1A, 0x2F}}},
        {"no diskette drives", {{kDriveA, 0, 0}, {kDriveB, 0, 0}}, {{0x10, 0x00}}},
        {"512KB", {{kBase, 0, 0}}, {{0x15, 0x00}, {0x16, 0x02}}},
        {"i860 memory 8", {{kI860, 2, 8}}, {{0x23, 0x00}, {0x24, 0x20}}},
    };
    for (const Case& c : cases) {
        Overlay o;
        ASSERT_EQ(o.load(), 0);
        for (auto [f, i, v] : c.choose) o.ovl().set_selection(f, i, v);
        EXPECT_EQ(o.ovl().store(), 0) << c.what;
        for (auto [reg, v] : c.want) EXPECT_EQ(o.cmos(reg), v) << c.what << " register " << int(reg);
        EXPECT_TRUE(o.sum_holds()) << c.what;
        // The second load replaces the records, so the comparison below sees what CMOS holds and
        // not what was set.
        EXPECT_EQ(o.load(), 0);
        for (auto [f, i, v] : c.choose) EXPECT_EQ(o.ovl().selection(f, i), v) << c.what << ": loads back";
    }
    Overlay none;
    ASSERT_EQ(none.load(), 0);
    none.ovl().set_selection(kDriveA, 0, 0);
    none.ovl().set_selection(kDriveB, 0, 0);
    EXPECT_EQ(none.ovl().store(), 0);
    // The mask C1h looks at bits 7, 6 and 0 and leaves the others open.
    EXPECT_EQ(none.cmos(0x14) & 0xC1, 0xC0) << "bits 6-7 set and bit 0 clear with no diskette drive";
}

TEST(BoardOverlay, RefusedCallsWriteNothing) {
    Overlay o;
    ASSERT_EQ(o.load(), 0);
    uint8_t before = o.cmos(0x10);
    // One past the highest diskette type, 4.
    o.ovl().set_selection(kDriveA, 0, 5);
    EXPECT_EQ(o.ovl().store(), 1) << "a choice out of range";
    // A valid choice again, so the size below is the sole reason for the next refusal. It differs
    // from the stored drive type if any part of the store went through.
    o.ovl().set_selection(kDriveA, 0, 1);
    // The size spans two record bytes, low byte first: E1h and 03h make 3E1h, 993.
    o.ovl().set_selection(kExt, 1, 0xE1);
    o.ovl().set_selection(kExt, 2, 0x03);
    EXPECT_EQ(o.ovl().store(), 1) << "an extended size above 992";
    EXPECT_EQ(o.cmos(0x10), before);
    // These two calls return 0, not the 1 of a refused store, so register 10h has to show that
    // they wrote nothing.
    EXPECT_EQ(o.ovl().call(0x0200, 0), 0) << "no bit 15";
    EXPECT_EQ(o.ovl().call(0x0100, 0x8000), 0) << "another function";
    EXPECT_EQ(o.cmos(0x10), before);

    // With another board ID the load still succeeds; the store refuses even a valid choice.
    Overlay other(pcsim::testing::virtual_profile("eisa_id = \"KES0109\"", "eisa_id = \"KES0209\""));
    ASSERT_EQ(other.load(), 0);
    other.ovl().set_selection(kDriveA, 0, 1);
    EXPECT_EQ(other.ovl().store(), 1) << "another board";
}

TEST(BoardOverlay, DefaultsWhenCmosIsInvalidOnTheRightBoard) {
    // The diagnostic byte goes to register 0Eh, bit7 picks the profile's c00_bit7 setting, and
    // written tells whether load must store the defaults.
    struct Case {
        uint8_t diagnostic;
        bool spoil_sum;
        bool bit7;
        bool written;
    };
    // Diagnostic bit 6 or 7 is enough to bring the defaults. A wrong checksum does so only
    // together with c00_bit7, and c00_bit7 alone changes nothing.
    const Case cases[] = {
        {0x00, false, false, false}, {0x40, false, false, true}, {0x80, false, false, true},
        {0x00, true, false, false},  {0x00, true, true, true},   {0x00, false, true, false},
    };
    for (const Case& c : cases) {
        Overlay o(c.bit7 ? pcsim::testing::virtual_profile("# c00_bit7 = false", "c00_bit7 = true")
                         : pcsim::testing::virtual_profile());
        // 44h serves as a marker: it stays if the CMOS was accepted and becomes 20h if the
        // defaults were written.
        o.set_cmos(0x10, 0x44);
        o.set_sum();
        // The sum's low byte is put off by one; the registers it covers stay as they are.
        if (c.spoil_sum) o.set_cmos(0x2F, uint8_t(o.cmos(0x2F) + 1));
        // Register 0Eh lies outside the summed range 10h to 2Dh, so setting it now leaves the
        // checksum as it was.
        o.set_cmos(0x0E, c.diagnostic);
        EXPECT_EQ(o.load(), 0);
        EXPECT_EQ(o.cmos(0x10), c.written ? 0x20 : 0x44) << int(c.diagnostic) << c.spoil_sum << c.bit7;
        if (c.written) {
            EXPECT_TRUE(o.sum_holds());
            EXPECT_EQ(o.cmos(0x09), 0x90) << "the clock set to 1990";
        }
        // Checked in each case, whether or not defaults were written: load must leave the index
        // port with bit 7 clear.
        uint8_t index = uint8_t(o.m().in8(0x70) & 0xFF);
        EXPECT_EQ(index, 0x0D) << "CMOS index on 0Dh with NMI unmasked";
    }
}

TEST(BoardOverlay, TheI860sIrqFromTheEisaConfigurationMemory) {
    struct Case {
        const char* irq;  // the slot-12h entry's irq key, or "" for none
        const char* fault;
        uint8_t want;
    };
    // IRQ 15, 10 and 5 give choices 1, 2 and 3; an IRQ outside these, or none, gives 0. With both
    // 10 and 15 the result is that of 10. Read status 82h gives 0 in spite of the IRQ, while 87h
    // still lets it count.
    const Case cases[] = {
        {"irq = [15]", "", 1},
        {"irq = [10]", "", 2},
        {"irq = [5]", "", 3},
        {"irq = [11]", "", 0},
        {"", "", 0},
        {"irq = [10, 15]", "", 2},
        {"irq = [15]", "[[faults.eisa_read]]\nslot = 0x12\nstatus = 0x82\n", 0},
        {"irq = [15]", "[[faults.eisa_read]]\nslot = 0x12\nstatus = 0x87\n", 1},
    };
    for (const Case& c : cases) {
        // Builds the profile's eisa line anew; with an empty irq the slot 12h entry remains but
        // has no irq key.
        std::string entries = std::string("eisa = [ { slot = 0, id = \"KES0109\" }, { slot = 0x12") +
                              (*c.irq ? std::string(", ") + c.irq : "") + " } ]";
        Overlay o(pcsim::testing::virtual_profile(
                      R"(eisa = [ { slot = 0, id = "KES0109" }, { slot = 0x12, irq = [15] } ])", entries) +
                  "\n" + c.fault);
        EXPECT_EQ(o.load(), 0);
        EXPECT_EQ(o.ovl().selection(kI860, 1), c.want) << c.irq << " " << c.fault;
    }
}

TEST(BoardOverlay, NewMachinesDescribeTheirMemoryBanks) {
    struct Case {
        uint32_t total_kb;
        uint8_t banks, eight;
    };
    // One bit a bank: the first byte marks those in use, the second those of 8 MB. 20480 KB gives
    // 0Fh and 03h, two banks of 8 MB and two of 2 MB. 81920 KB is more than eight banks of 8 MB
    // hold, and both bytes stay at FFh.
    const Case cases[] = {{1024, 0x00, 0x00},
                          {2048, 0x01, 0x00},
                          {16384, 0x03, 0x03},
                          {20480, 0x0F, 0x03},
                          {81920, 0xFF, 0xFF}};
    for (const Case& c : cases) {
        uint8_t banks = 0, eight = 0;
        pcsim::memory_banks(c.total_kb, banks, eight);
        EXPECT_EQ(banks, c.banks) << c.total_kb;
        EXPECT_EQ(eight, c.eight) << c.total_kb;
    }
    Overlay o;
    // The default profile must agree with the 16384 KB row above.
    EXPECT_EQ(o.cmos(0x20), 0x03) << "the default 16 MB";
    EXPECT_EQ(o.cmos(0x21), 0x03);
}

// The stand-in of the configuration utility, run as a program beside the image.
struct Slotset {
    DosMachine dm;
    // Passing false leaves the overlay file out, for the test of its absence.
    Slotset(bool with_image = true) {
        std::filesystem::copy_file(SLOTSET_PROGRAM, dm.drive_b() + "/SLOTSET.EXE");
        if (with_image) {
            Bytes image = boardovl::image_bytes();
            tfwtest::write_file(dm.m(), "B:\\BOARDOVL.OVL", std::string(image.begin(), image.end()));
        }
    }
    // Returns the program's standard output and passes its exit code through the reference. The
    // machine stays the same between calls, so CMOS written by one run can be read afterwards.
    std::string run(std::vector<std::string> args, int& exit_code) {
        tfwtest::Redirect out(dm.m(), 1, "B:\\OUT.TXT");
        exit_code = pcsim::dos::exec(dm.m(), "B:\\SLOTSET.EXE", args).exit_code;
        return out.text();
    }
};

TEST(Slotset, ListsChangesAndStoresTheRecords) {
    Slotset s;
    int rc = -1;
    // Function numbers are decimal and count from 1, choices are hexadecimal: 3=16 is drive C with
    // choice 16h, or 22.
    std::string listed = s.run({"/C:3=16", "/C:10=1,0,0,0,0,1,0,0", "/L"}, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(listed.find("03 Drive C: 16\r\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("10 Special Regions: 01 00 00 00 00 01 00 00\r\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("07 Extended Memory: 00 E0 00\r\n"), std::string::npos) << listed;
    // One line for each of the 14 functions.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 14);
    // The choice is given again because the first run had no /S and stored nothing. Choice 22 is
    // type 20, so register 19h must read 14h.
    s.run({"/C:3=16", "/S"}, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pcsim::cmos_port_read(s.dm.m(), 0x19), 0x14);
    // Choice 9 for drive A parses well and is refused only by the overlay's store, hence exit code
    // 2 and not 1.
    s.run({"/C:1=09", "/S"}, rc);
    EXPECT_EQ(rc, 2) << "a choice the module refuses";
}

TEST(Slotset, BadArgumentsAndAMissingOverlayEndWithOne) {
    // Function numbers 15 and 0 lie outside 1 to 14, G is no hexadecimal digit, and 100h doesn't
    // fit in the byte of a choice.
    for (const char* bad : {"/C:15=1", "/C:0=1", "/C:3=1G", "/C:3=", "/C:x=1", "/C:3=100"}) {
        Slotset s;
        int rc = -1;
        std::string out = s.run({bad, "/L"}, rc);
        EXPECT_EQ(rc, 1) << bad;
        EXPECT_NE(out.find("SLOTSET: bad /C argument"), std::string::npos) << bad;
    }
    // Also exit code 1, so the message is what tells a missing overlay from a bad argument.
    Slotset none(false);
    int rc = -1;
    EXPECT_NE(none.run({"/L"}, rc).find("cannot open"), std::string::npos);
    EXPECT_EQ(rc, 1);
}

}  // namespace
