// Whole runs of MEM_TST.EXE on test machines in virtual time: the configuration line by memory size,
// the subtests on healthy machines, and one planted memory fault per row giving its error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/exec.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

// Each test builds a MemRun, which is a fresh machine with the program on drive B, and may plant
// values or a fault in it. It then calls run(), which sets the environment, executes the program
// and returns exit code, output and error log as a MemResult. The fault table feeds one
// parameterized test, where each FaultRow names a fault, the subtest to run and the error
// expected. These names are the endings of the MEM_SUBTEST_ variables, so they must match the
// names passed to run().
const char* const kSubtests[] = {"ADDRESS", "PATTERN", "MARCHING", "BUSNOISE", "REFRESH"};

// out is what the program wrote to standard output; log is the text of ERROR.LOG, read after the
// program ended.
struct MemResult {
    pcsim::dos::ExecResult result;
    std::string out, log;
};

// 2 MB of memory (1 MB extended) unless the test says otherwise.
constexpr const char* kTwoMegabytes = "extended_kb = 1024";

// The machine lives as long as this object, so memory, ports, drive B and environment carry over
// from one run() to the next.
class MemRun {
  public:
    // extra goes straight onto the end of the profile text, which is why memory_fault() starts its
    // table with a newline.
    explicit MemRun(const std::string& extra = "", const std::string& memory = kTwoMegabytes)
        : dm_(pcsim::testing::virtual_profile("extended_kb = 15360", memory) + extra) {
        // This overload throws if the source is missing or the target exists, so a bad setup fails
        // here and not later in exec.
        std::filesystem::copy_file(MEM_TST_EXE, dm_.drive_b() + "/MEM_TST.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }

    MemResult run(const std::vector<std::string>& args, const std::vector<std::string>& only = {}) {
        // An empty list leaves the subtest variables as they are, which suits the /c runs.
        if (!only.empty()) {
            for (const char* s : kSubtests) {
                // All five variables are written, so a choice from an earlier run cannot linger:
                // {"ADDRESS", "PATTERN"} gives Y, Y, N, N, N.
                bool on = std::find(only.begin(), only.end(), s) != only.end();
                tfwtest::set_env(m(), std::string("MEM_SUBTEST_") + s, on ? "Y" : "N");
            }
        }
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        tfwtest::keys(m(), "pause 3600s");
        MemResult r;
        {
            // The text is taken while the redirection is still in scope; the block ends it before
            // the log is read.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\MEM_TST.EXE", args);
            r.out = out.text();
        }
        r.log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
        return r;
    }

  private:
    tfwtest::DosMachine dm_;
};

std::string memory_fault(const std::string& fields) {
    return "\n[[faults.memory]]\n" + fields + "\n";
}

// The size is the extended memory plus the first megabyte: 15360 / 1024 + 1 = 16. The planted
// parity fault turns the answer into N, yet the exit code stays 0.
TEST(MemTst, ConfigurationLineGivesTheWholeMemory) {
    struct {
        const char* memory;
        const char* extra;
        const char* line;
    } cases[] = {
        {"extended_kb = 15360", "", "MEM Y 16MB\r\n"},
        {"extended_kb = 0", "", "MEM Y 1MB\r\n"},
        {kTwoMegabytes, "kind = \"parity\"\naddress = 0x104000", "MEM N\r\n"},  // the sixth block's probe
    };
    for (const auto& c : cases) {
        // An empty extra must add no fault table at all, hence the test of its first character.
        MemRun mr(*c.extra ? memory_fault(c.extra) : "", c.memory);
        MemResult r = mr.run({"/c"});
        EXPECT_EQ(r.result.exit_code, 0) << c.memory;
        EXPECT_EQ(r.out, c.line) << c.memory << " " << c.extra;
    }
}

TEST(MemTst, EverySubtestPassesOnAHealthyMachineAndPutsTheMachineBack) {
    MemRun mr;
    pcsim::Machine& m = mr.m();
    // Ports 21h and A1h hold the interrupt masks, port 92h the A20 gate, and vector 2 is the NMI.
    // They are read before the first run and compared after the second, so they cover all five
    // subtests.
    uint8_t mask21 = pcsim::inb(0x21), maskA1 = pcsim::inb(0xA1), p92 = pcsim::inb(0x92);
    pcsim::FarPtr nmi = m.vector(2);
    // Base memory that every subtest saves and restores, and extended memory ADDRESS and PATTERN keep.
    m.mem().write32(0x30000, 0x12345678);
    // 1F0000h lies below the 2 MB end (200000h), inside the extended memory under test. It is
    // checked after the first run alone, as the second runs the subtests that need not keep it.
    m.mem().write32(0x1F0000, 0x9ABCDEF0);
    MemResult r = mr.run({"/n"}, {"ADDRESS", "PATTERN"});
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_EQ(m.mem().read32(0x30000), 0x12345678u);
    EXPECT_EQ(m.mem().read32(0x1F0000), 0x9ABCDEF0u);
    r = mr.run({"/n"}, {"MARCHING", "BUSNOISE", "REFRESH"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_EQ(m.mem().read32(0x30000), 0x12345678u);
    EXPECT_EQ(pcsim::inb(0x21), mask21);
    EXPECT_EQ(pcsim::inb(0xA1), maskA1);
    EXPECT_EQ(pcsim::inb(0x92), p92);
    EXPECT_EQ(m.vector(2), nmi);
    // Bit 0 of CR0 is protection enable; clear means the CPU is back in real mode.
    EXPECT_FALSE(m.core().cpu.cr0 & 1u);
    EXPECT_EQ(m.last_end_record()->left_protected, 0);
}

TEST(MemTst, TheDefaultSixteenMegabytesPassAllFiveSubtests) {
    MemRun mr("", "extended_kb = 15360");
    MemResult r = mr.run({"/n"}, {"ADDRESS", "PATTERN", "MARCHING", "BUSNOISE", "REFRESH"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
}

// ADDRESS covers the first 4096 blocks (64 MB) of the 79 MB; PATTERN all of them.
TEST(MemTst, EightyMegabytesPassAddressingAndPattern) {
    // 80896 KB is 79 MB, and the first megabyte makes it 80. The 64 MB that ADDRESS covers in 4096
    // blocks make a block 16 KB.
    MemRun mr("", "extended_kb = 80896");
    EXPECT_EQ(mr.run({"/c"}).out, "MEM Y 80MB\r\n");
    MemResult r = mr.run({"/n"}, {"ADDRESS", "PATTERN"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
}

// One row of the fault table. fault holds the fields of a single memory fault, or is empty for a
// healthy machine; error 0 means the subtest must pass, and text is then not looked at. Error n
// goes with message n + 6 in the message arrays: error 1 is entry 7, error 8 is entry 14.
struct FaultRow {
    const char* fault;
    const char* subtest;
    int error;
    const char* text;
};

// Test names carry the row: its subtest, error and faults on one line, without quotes.
void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.subtest << ' ' << row.error;
    if (*row.fault) *os << ' ';
    // Spaces and quotes are dropped and a newline becomes a comma and a space, so the first two
    // fields of a stuck fault print as kind=stuck, address=0x70001.
    for (const char* c = row.fault; *c; ++c) {
        if (*c == '\n')
            *os << ", ";
        else if (*c != '"' && *c != ' ')
            *os << *c;
    }
}

class MemFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(MemFault, GivesItsErrorAndLocation) {
    const FaultRow& row = GetParam();
    MemRun mr(*row.fault ? memory_fault(row.fault) : "");
    MemResult r = mr.run({"/n"}, {row.subtest});
    if (row.error == 0) {
        EXPECT_EQ(r.result.exit_code, 0) << row.subtest << "\n" << r.log;
        return;
    }
    EXPECT_EQ(r.result.exit_code, 1) << row.fault;
    char number[8];
    // Error 1 gives "|01" and a line end. Including the line end makes the number the last field
    // of its log line, so digits elsewhere cannot match.
    std::snprintf(number, sizeof number, "|%02d\r\n", row.error);
    EXPECT_NE(r.log.find(number), std::string::npos) << row.fault << "\n" << r.log;
    EXPECT_NE(r.log.find(row.text), std::string::npos) << row.fault << "\n" << r.log;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemFault,
    ::testing::Values(FaultRow{"", "ADDRESS", 0, ""}, FaultRow{"", "PATTERN", 0, ""},
                      FaultRow{"", "MARCHING", 0, ""}, FaultRow{"", "BUSNOISE", 0, ""},
                      FaultRow{"", "REFRESH", 0, ""},
                      FaultRow{"kind = \"stuck\"\naddress = 0x70001\nbit = 3\nvalue = 1", "ADDRESS", 1,
                               "Base memory write/read error. Loc 70000 W 0 R 800"},
                      // Not a block's first dword: sizing would end extended memory there.
                      FaultRow{"kind = \"stuck\"\naddress = 0x150005\nbit = 3\nvalue = 1", "PATTERN", 3,
                               "Pattern test error. Loc 150004 W 0 R 800"},
                      FaultRow{"kind = \"alias\"\nline = 19\nfrom = 0x180000", "ADDRESS", 2,
                               "Addressing test error. Loc 100000 W 100000 R 180000"},
                      FaultRow{"kind = \"coupled\"\naddress = 0x150000\nbit = 0\nto = 0x160000", "MARCHING",
                               4, "Marching test error. Loc 160000 W AAAAAAAA R AAAAAAAB"},
                      FaultRow{"kind = \"stuck\"\naddress = 0x1FFFFF\nbit = 7\nvalue = 0", "BUSNOISE", 5,
                               "Bus noise test error. Loc 1FFFFC W FEC8137F R 7EC8137F"},
                      FaultRow{"kind = \"decay\"\naddress = 0x150000\nbit = 2\nms = 1000", "REFRESH", 6,
                               "Refresh test error. Loc 150000 W 0 R 4"},
                      FaultRow{"kind = \"decay\"\naddress = 0x150000\nbit = 2\nms = 1000", "PATTERN", 0, ""},
                      FaultRow{"kind = \"channel_check\"\naddress = 0x150008\nslot = 1", "PATTERN", 7,
                               "Adapter memory parity error. Loc 150008 W 0 R 0"},
                      FaultRow{"kind = \"parity\"\naddress = 0x150008", "PATTERN", 8,
                               "Motherboard memory parity error. Loc 150008 W 0 R 0"},
                      FaultRow{"kind = \"parity\"\naddress = 0x70000", "PATTERN", 8,
                               "Motherboard memory parity error. Loc 70000 W 0 R 0"}));

TEST(MemTst, NoExtendedMemoryIsItsOwnError) {
    MemRun mr("", "extended_kb = 0");
    MemResult r = mr.run({"/n"}, {"PATTERN"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.log.find("No Extended Memory present in the system."), std::string::npos) << r.log;
    // With nothing to test there is no address to report, so the message must come without a
    // location.
    EXPECT_EQ(r.log.find("Loc"), std::string::npos) << r.log;
}

TEST(MemTst, AChannelCheckKeepsTheAdapterEnabled) {
    MemRun mr(memory_fault("kind = \"channel_check\"\naddress = 0x150008\nslot = 1"));
    // The top digit of the port is the EISA slot: 1C84h belongs to slot 1, where the fault is
    // planted, and 3C84h to slot 3.
    EXPECT_EQ(pcsim::inb(0x1C84), 0x01);
    mr.run({"/n"}, {"PATTERN"});
    EXPECT_EQ(pcsim::inb(0x1C84), 0x01) << "enabled, the seen bit cleared";
    EXPECT_EQ(pcsim::inb(0x3C84), 0xFF) << "an empty slot";
}

TEST(MemTst, TheExtendedDataSegmentsByteGoesToPort44) {
    for (bool zeroed : {false, true}) {
        MemRun mr;
        pcsim::Machine& m = mr.m();
        // The word at 40Eh is the segment of the extended BIOS data area, so segment * 16 + 39h is
        // the linear address of the planted byte. With the word zeroed the program must send
        // nothing.
        uint16_t ebda = m.mem().read16(0x40E);
        ASSERT_NE(ebda, 0);
        m.mem().write8(uint32_t(ebda) * 16 + 0x39, 0x5A);
        if (zeroed) m.mem().write16(0x40E, 0);
        // Taking the trace position here keeps earlier port writes out of the count.
        uint64_t before = m.trace().total();
        mr.run({"/c"});
        int writes44 = 0;
        for (const auto& e : m.trace().since(before))
            if (e.kind == uint8_t(pcsim::TraceKind::port_out) && e.port == 0x44 && e.value == 0x5A)
                ++writes44;
        EXPECT_EQ(writes44, zeroed ? 0 : 1);
    }
}

// The framework's start of a non-interactive run sets mode 3 when another mode is on, and its end
// leaves mode 3: the subtests find mode 3 and keep no screen of their own.
TEST(MemTst, ANonInteractiveRunStartedInFortyColumnsEndsInModeThree) {
    MemRun mr;
    pcsim::Machine& m = mr.m();
    pcsim::Regs r;
    // AH = 0 sets the video mode and AL = 1 is 40-column colour text; the BIOS keeps the current
    // mode in the byte at 449h.
    r.set_ax(0x0001);
    pcsim::intr(0x10, r);
    ASSERT_EQ(m.mem().read8(0x449), 0x01);
    MemResult run = mr.run({"/n"}, {"ADDRESS"});
    EXPECT_EQ(run.result.exit_code, 0) << run.log;
    EXPECT_EQ(m.mem().read8(0x449), 0x03);
}

}  // namespace
