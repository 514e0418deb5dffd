// The [[faults.tape]] tables: the fault texts and what is refused, with the key or word named.
#include <gtest/gtest.h>

#include "platform/devices/fault_words.hpp"
#include "platform/devices/tape_faults.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {
namespace {

// Each row is one fault text and the fields it must give. Numbers in the text are hexadecimal
// except those after busy and times, so "sense 3 11" must give arg1 0x11 while "busy 200" gives
// 200. Operations combine as bits: "read verify" is kFaultRead | kFaultVerify.
TEST(TapeFaultProfile, FaultTextsParse) {
    struct {
        const char* text;
        TapeFaultWhere where;
        uint32_t place;
        uint8_t ops;
        TapeFaultEffect effect;
        // arg3 takes the first number after "counts": "bits 0 0 0 counts 1 0" leaves arg0 and arg1
        // at 0 and puts 1 in arg3.
        uint32_t arg0, arg1, arg3;
        uint32_t times;
    } cases[] = {
        {"cdb 1B seek scsi 0008", TapeFaultWhere::cdb, 0x1B, kFaultSeek, TapeFaultEffect::scsi, 8, 0, 0, 0},
        {"cdb 0a write scsi 1300 times 2", TapeFaultWhere::cdb, 0x0A, kFaultWrite, TapeFaultEffect::scsi,
         0x1300, 0, 0, 2},
        {"drive any sense 4", TapeFaultWhere::drive, 0, kFaultAny, TapeFaultEffect::sense, 4, 0, 0, 0},
        {"drive read verify sense 3 11", TapeFaultWhere::drive, 0, kFaultRead | kFaultVerify,
         TapeFaultEffect::sense, 3, 0x11, 0, 0},
        {"cdb 08 read bits 80 0 0", TapeFaultWhere::cdb, 8, kFaultRead, TapeFaultEffect::bits, 0x80, 0, 0, 0},
        {"drive any bits 0 0 0 counts 1 0 times 1", TapeFaultWhere::drive, 0, kFaultAny,
         TapeFaultEffect::bits, 0, 0, 1, 1},
        {"drive any busy 200", TapeFaultWhere::drive, 0, kFaultAny, TapeFaultEffect::busy, 200, 0, 0, 0},
        {"cdb 12 any vendor OTHERCO", TapeFaultWhere::cdb, 0x12, kFaultAny, TapeFaultEffect::vendor, 0, 0, 0,
         0},
    };
    for (const auto& c : cases) {
        std::string error;
        std::optional<TapeFault> f = parse_tape_fault_text(c.text, &error);
        // ASSERT rather than EXPECT, because the checks below dereference f; a text that fails to
        // parse ends the test with the parser's reason.
        ASSERT_TRUE(f) << c.text << ": " << error;
        EXPECT_EQ(f->where, c.where) << c.text;
        EXPECT_EQ(f->place, c.place) << c.text;
        EXPECT_EQ(f->ops, c.ops) << c.text;
        EXPECT_EQ(f->effect, c.effect) << c.text;
        EXPECT_EQ(f->arg[0], c.arg0) << c.text;
        EXPECT_EQ(f->arg[1], c.arg1) << c.text;
        EXPECT_EQ(f->arg[3], c.arg3) << c.text;
        EXPECT_EQ(f->times, c.times) << c.text;
    }
}

// Runs a profile text through the table parser and returns the message of the MachineError it
// throws; an empty result means the text was accepted.
std::string refusal(const std::string& text) {
    try {
        parse_tape_faults(Profile::parse(text, "m.toml"));
    } catch (const MachineError& e) {
        return e.what();
    }
    return "";
}

TEST(TapeFaultProfile, BadTablesAreRefusedWithTheirKeyOrWord) {
    struct {
        // The whole body of the table, tape line included, so that a row can leave out a required
        // key or add an unknown one.
        const char* fault;
        const char* names;
    } cases[] = {
        {"tape = \"st0\"\nfault = \"lba 5 read unc\"", "unknown place \"lba\""},
        {"tape = \"st0\"\nfault = \"cdb 1FF any busy 5\"", "opcode"},
        {"tape = \"st0\"\nfault = \"cdb 0A melt\"", "unknown operation \"melt\""},
        {"tape = \"st0\"\nfault = \"drive any melt\"", "unknown effect \"melt\""},
        {"tape = \"st0\"\nfault = \"drive any sense 10\"", "\"sense\" needs"},
        {"tape = \"st0\"\nfault = \"drive any bits 80 10\"", "\"bits\" needs 3"},
        {"tape = \"st0\"\nfault = \"drive any busy 0\"", "\"busy\" needs"},
        {"tape = \"st0\"\nfault = \"drive any vendor TOOLONGNAME\"", "8 characters"},
        {"tape = \"st0\"\nfault = \"drive any busy 5 times 0\"", "times N"},
        {"tape = \"st0\"\nfault = \"drive any busy 5 twice\"", "times N"},
        {"fault = \"drive any busy 5\"", "tape = NAME"},
        {"tape = \"st0\"", "fault ="},
        {"tape = \"floppy\"\nfault = \"cdb 00 any scsi 0008\"", "a SCSI tape's"},
        {"tape = \"floppy\"\nfault = \"drive any sense 4\"", "a SCSI tape's"},
        {"tape = \"st0\"\nfault = \"drive any busy 5\"\nwhen = 3", "when"},
    };
    // Some rows turn on number base or count: "sense 10" is 16, over the limit of 15, and "bits 80
    // 10" gives two numbers where three are needed.
    for (const auto& c : cases) {
        std::string why = refusal(std::string("[[faults.tape]]\n") + c.fault + "\n");
        EXPECT_NE(why.find("m.toml:"), std::string::npos) << c.fault;
        EXPECT_NE(why.find(c.names), std::string::npos) << c.fault << " -> " << why;
    }
    // With place drive, busy is the one effect that both kinds of tape take, so the floppy tape
    // must accept it.
    EXPECT_EQ(refusal("[[faults.tape]]\ntape = \"floppy\"\nfault = \"drive any busy 25\"\n"), "");
}

// Two identical tables must still count apart. The first fires twice and then stops, while the
// second goes on firing because its index picks another counter.
TEST(TapeFaultProfile, EachTableCountsInItsOwnSlotAndHealsAfterItsTimes) {
    std::string text;
    for (int i = 0; i < 2; ++i)
        text += "[[faults.tape]]\ntape = \"st0\"\nfault = \"drive any sense 4 times 2\"\n";
    std::vector<TapeFault> faults = parse_tape_faults(Profile::parse(text, "m.toml"));
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[1].index, 1);
    TapeFaultCounters counters{};
    EXPECT_TRUE(tape_fault_fires(faults[0], counters));
    EXPECT_TRUE(tape_fault_fires(faults[0], counters));
    EXPECT_FALSE(tape_fault_fires(faults[0], counters));
    EXPECT_TRUE(tape_fault_fires(faults[1], counters));
    text.clear();
    // The <= builds 33 tables, one more than kMaxTapeFaults, so the last one is refused.
    for (int i = 0; i <= kMaxTapeFaults; ++i)
        text += "[[faults.tape]]\ntape = \"st0\"\nfault = \"drive any busy 1\"\n";
    EXPECT_NE(refusal(text).find("more than 32"), std::string::npos);
}

}  // namespace
}  // namespace pcsim
