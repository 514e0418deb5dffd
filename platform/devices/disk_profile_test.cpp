// The profile's disks, boards and disk faults: what is refused, with the key or word named.
#include <gtest/gtest.h>

#include "platform/devices/disk_faults.hpp"
#include "platform/devices/disk_spec.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {
namespace {

// Ends inside its [[slot]] table, so a key appended directly, such as irq = 9, belongs to the
// adapter until the next table header.
const char* const kAdapter = "[[slot]]\nnumber = 1\nboard = \"scsi\"\nid = \"KES1021\"\n";

// Takes a text through the same three steps as a real profile and returns the first refusal, or an
// empty string when all accept it. Only MachineError is caught; another exception fails the test.
std::string refusal(const std::string& text) {
    try {
        Profile p = Profile::parse(text, "m.toml");
        // The callback answers 1000 for each name, so no image files are needed. The case with
        // last_lba = 5000 depends on that being the smaller number.
        read_disk_config(p, [](const std::string&) { return int64_t(1000); });
        parse_disk_faults(p);
    } catch (const MachineError& e) {
        return e.what();
    }
    return "";
}

TEST(DiskProfile, BadSectionsAreRefusedWithTheirKey) {
    struct {
        std::string text;
        // A part of the expected message: the key or word at fault, so that a text refused for
        // some other reason does not pass. Both "1F0h" cases have two claimants for the same
        // ports, first an adapter and a disk, then two adapters.
        const char* names;
    } cases[] = {
        {std::string(kAdapter) + "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nkind = \"floppy\"\n", "kind"},
        {std::string(kAdapter) + "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nslot = 2\n", "slot"},
        {std::string(kAdapter) + "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nspeed = 2\n", "speed"},
        {std::string(kAdapter) + "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nslot = 1\n" +
             "[[disk]]\nname = \"b\"\nimage = \"b.img\"\nslot = 1\n",
         "target"},
        {std::string(kAdapter) + "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nslot = 1\nlast_lba = 5000\n",
         "image"},
        {"[[disk]]\nname = \"a\"\nimage = \"a.img\"\nkind = \"tf\"\nunit = 0\ncylinders = 0\nheads = "
         "2\nsectors = 17\n",
         "cylinders"},
        {"[[disk]]\nname = \"a\"\nimage = \"a.img\"\nkind = \"tf_esdi\"\nunit = 0\ncylinders = 3\nheads = "
         "2\nsectors = "
         "17\n",
         "ESDI board"},
        {std::string(kAdapter) + "irq = 9\n", "irq"},
        {std::string(kAdapter) + "configured_ids = [0, 1, 2]\n", "configured_ids"},
        {std::string(kAdapter) + "at_emulation = true\n" +
             "[[disk]]\nname = \"a\"\nimage = \"a.img\"\nkind = \"tf\"\nunit = 0\ncylinders = "
             "3\nheads = 2\nsectors = 17\n",
         "1F0h"},
        {std::string(kAdapter) +
             "at_emulation = true\n[[slot]]\nnumber = 2\nboard = \"scsi\"\nid = \"KES1021\"\n" +
             "at_emulation = true\n",
         "1F0h"},
        {"[[faults.disk]]\ndisk = \"a\"\nfault = \"lba 5 read melt\"\n", "unknown effect \"melt\""},
        {"[[faults.disk]]\ndisk = \"a\"\nfault = \"sector 5 read unc\"\n", "unknown place \"sector\""},
        {"[[faults.disk]]\ndisk = \"a\"\nfault = \"lba 5 unc\"\n", "unknown operation \"unc\""},
        {"[[faults.disk]]\ndisk = \"a\"\nfault = \"lba 5 read unc times 0\"\n", "times N"},
        {"[[faults.disk]]\nfault = \"lba 5 read unc\"\n", "disk = NAME"},
    };
    for (const auto& c : cases) {
        std::string why = refusal(c.text);
        // An accepted text gives an empty string, in which neither search finds anything, so it
        // fails here as well.
        EXPECT_NE(why.find("m.toml:"), std::string::npos) << c.text;
        EXPECT_NE(why.find(c.names), std::string::npos) << why;
    }
}

TEST(DiskProfile, FaultTextsParse) {
    struct {
        const char* text;
        FaultWhere where;
        uint8_t ops;
        FaultEffect effect;
        // arg0 is the first effect number after conversion: "scsi 1100" is read as hexadecimal
        // 1100h, while "noirq sector 2" and "corrupt 12" are decimal. times is 0 where the text
        // gives no count.
        uint32_t arg0, times;
    } cases[] = {
        {"lba 1234 read unc times 3", FaultWhere::lba, kFaultRead, FaultEffect::unc, 0, 3},
        {"chs 1 2 3 write verify corrupt 12 0x80", FaultWhere::chs, kFaultWrite | kFaultVerify,
         FaultEffect::corrupt, 12, 0},
        {"tf 21 any noirq sector 2", FaultWhere::tf, kFaultAny, FaultEffect::noirq, 2, 0},
        {"cdb 28 read scsi 1100", FaultWhere::cdb, kFaultRead, FaultEffect::scsi, 0x1100, 0},
        {"bios 2.01 any cf 80", FaultWhere::bios, kFaultAny, FaultEffect::cf, 0x80, 0},
        {"drive any status 51 error 10", FaultWhere::drive, kFaultAny, FaultEffect::status, 0x51, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        std::optional<DiskFault> f = parse_disk_fault_text(c.text, &error);
        // ASSERT rather than EXPECT, because the lines below dereference f.
        ASSERT_TRUE(f) << c.text << ": " << error;
        EXPECT_EQ(f->where, c.where) << c.text;
        EXPECT_EQ(f->ops, c.ops) << c.text;
        EXPECT_EQ(f->effect, c.effect) << c.text;
        EXPECT_EQ(f->arg[0], c.arg0) << c.text;
        EXPECT_EQ(f->times, c.times) << c.text;
    }
}

// With 16 heads and 63 sectors a cylinder has 1008 blocks. 1032192 / 1008 is 1024, which still
// fits; 1033200 / 1008 is 1025, so the geometry changes to 64 heads and 1033200 / 4032 gives 256.
// The argument is the last block, not the count: 41327 / 1008 rounds down to 40, where a count of
// 41328 would give 41.
TEST(DiskProfile, ScsiGeometryOnBothSidesOf1025Cylinders) {
    struct {
        uint32_t last;
        uint16_t cylinders;
        uint8_t heads;
    } cases[] = {{1032192, 1024, 16}, {1033200, 256, 64}, {41327, 40, 16}};
    for (const auto& c : cases) {
        Fdpt g = scsi_bios_geometry(c.last);
        EXPECT_EQ(g.cylinders, c.cylinders) << c.last;
        EXPECT_EQ(g.heads, c.heads) << c.last;
        EXPECT_EQ(g.sectors, 63);
    }
}

TEST(DiskProfile, BytesFromIndexNameTheSlotTheFormatUtilityNames) {
    struct Case {
        uint32_t bfi, slot;
    };
    // The values sit on the slot edges, where simple division by 571 fails. Dividing and adding 1
    // puts 571 in slot 2, and rounding up puts 1142 in slot 2, but the table wants slots 1 and 3.
    for (const Case& c :
         {Case{0, 1}, Case{571, 1}, Case{572, 2}, Case{1141, 2}, Case{1142, 3}, Case{8600, 16}})
        EXPECT_EQ(bfi_slot(c.bfi, 571), c.slot) << c.bfi;
}

}  // namespace
}  // namespace pcsim
