// DOS calls on a file that the profile makes fail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/machine/error.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

// The leading newline lets the section be appended to other profile text, or to a second fault,
// without joining its last line.
std::string fault(const char* file, const char* call, int nth, int error) {
    return std::string("\n[[faults.dos_file]]\nfile = \"") + file + "\"\ncall = \"" + call +
           "\"\nnth = " + std::to_string(nth) + "\nerror = " + std::to_string(error) + "\n";
}

// INT 21h with DS:DX at a scratch buffer in the test program's memory holding `text`.
struct Int21 {
    Machine& m;
    FarPtr buffer{0x9000, 0};
    // Each call rewrites the buffer, even when the text is empty, so a name or data from an
    // earlier call does not carry over.
    Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, std::string_view text = {}) {
        write_asciz(m, buffer, std::string(text));
        Regs r;
        r.set_ax(ax);
        r.set_bx(bx);
        r.set_cx(cx);
        r.ds = buffer.seg;
        r.set_dx(buffer.off);
        m.intr(0x21, r);
        return r;
    }
    uint16_t create(std::string_view name) { return call(0x3C00, 0, 0, name).ax(); }
    // CX holds the length of the text alone, so the terminator behind it in the buffer does not
    // reach the file.
    Regs write(uint16_t h, std::string_view bytes) { return call(0x4000, h, uint16_t(bytes.size()), bytes); }
};

// With nth = 2 the counter goes 1, 2, 3 over the three writes. The refused one must neither store
// bytes nor move the file position, which is why the file ends up as "onethree" with no gap.
TEST(FileFaults, TheNthCallOnTheNamedFileFailsWithItsErrorAndDoesNothing) {
    DosMachine dm({}, fault("log.txt", "write", 2, 29));
    Int21 d{dm.m()};
    uint16_t h = d.create("C:\\LOG.TXT");
    EXPECT_FALSE(d.write(h, "one").cf());
    Regs second = d.write(h, "two");
    EXPECT_TRUE(second.cf());
    EXPECT_EQ(second.ax(), 29);
    EXPECT_FALSE(d.write(h, "three").cf()) << "only the n-th call fails";
    // The handle is closed before the host file is read, since closing is what completes the file
    // on its drive.
    EXPECT_FALSE(d.call(0x3E00, h).cf());
    EXPECT_EQ(testing::read_host_file(dm.host("c/LOG.TXT")), "onethree");
}

// The fault gives a bare lower-case name while the program opens a mixed-case path in a
// subdirectory. This shows that neither the directory nor the case takes part in the match.
TEST(FileFaults, EachCallKindOnAnyDirectoryAndCase) {
    struct Case {
        const char* call;
        uint16_t ax;  // the call made on the open file; 0: the open itself
    };
    const Case cases[] = {
        {"open", 0}, {"read", 0x3F00}, {"seek", 0x4200}, {"close", 0x3E00}, {"ioctl", 0x4400}};
    for (const Case& c : cases) {
        DosMachine dm({}, fault("data.bin", c.call, 1, 5));
        Int21 d{dm.m()};
        testing::write_host_file(dm.host("c/DATA.BIN"), "x");
        std::filesystem::create_directories(dm.host("c/SUB"));
        testing::write_host_file(dm.host("c/SUB/DATA.BIN"), "y");
        Regs open = d.call(0x3D02, 0, 0, "c:\\sub\\Data.Bin");
        // For the open fault there is no handle to go on with, so the case ends here.
        if (c.ax == 0) {
            EXPECT_TRUE(open.cf()) << c.call;
            EXPECT_EQ(open.ax(), 5) << c.call;
            continue;
        }
        ASSERT_FALSE(open.cf()) << c.call;
        Regs r = d.call(c.ax, open.ax(), 1);
        EXPECT_TRUE(r.cf()) << c.call;
        EXPECT_EQ(r.ax(), 5) << c.call;
        // For close this also shows that the failed call left the handle open; otherwise the
        // second close would report an invalid handle.
        EXPECT_FALSE(d.call(c.ax, open.ax(), 1).cf()) << c.call << ": the next one goes through";
    }
}

// No open is made here: handle 1 exists from the start of the program, so its entry must have been
// given the name CON without passing through the open service.
TEST(FileFaults, TheStandardHandlesGoByTheirDevicesNames) {
    DosMachine dm({}, fault("CON", "ioctl", 1, 6));
    Int21 d{dm.m()};
    Regs r = d.call(0x4400, 1);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 6);
}

// OTHER leaves the counter at 0, the first SYSCONF brings it to 1 and the one on drive A to 2,
// where error 3 is due. Different drives therefore share one count.
TEST(FileFaults, CreatingCountsAsOpeningAndOtherFilesAreNotCounted) {
    DosMachine dm({}, fault("SYSCONF", "open", 2, 3));
    Int21 d{dm.m()};
    EXPECT_FALSE(d.call(0x3C00, 0, 0, "OTHER").cf());
    EXPECT_FALSE(d.call(0x3C00, 0, 0, "SYSCONF").cf());
    Regs second = d.call(0x3C00, 0, 0, "A:\\SYSCONF");
    EXPECT_TRUE(second.cf());
    EXPECT_EQ(second.ax(), 3);
}

// With nth = 1 the first open fails and the second passes; a third could fail only if the counter
// went back to 0.
TEST(FileFaults, CountsStartAgainWithEachRun) {
    DosMachine dm({}, fault("A.TXT", "open", 1, 2));
    Int21 d{dm.m()};
    testing::write_host_file(dm.host("c/A.TXT"), "a");
    EXPECT_TRUE(d.call(0x3D00, 0, 0, "A.TXT").cf());
    EXPECT_FALSE(d.call(0x3D00, 0, 0, "A.TXT").cf());
    dos_begin_run(dm.m());
    EXPECT_TRUE(d.call(0x3D00, 0, 0, "A.TXT").cf()) << "a new run counts from 1";
}

// A bad entry must stop the machine from being built, and the message must name the key at fault.
// The last case is a valid fault with an unknown key added, so that misspelt keys are not silently
// ignored.
TEST(FileFaults, BadEntriesAreRefusedWithTheirKey) {
    struct Case {
        std::string text;
        const char* key;
    };
    const Case cases[] = {
        {fault("A", "append", 1, 5), "call"},  {fault("A", "read", 0, 5), "nth"},
        {fault("A", "read", 1, 256), "error"}, {fault("A", "read", 1, 0), "error"},
        {fault("", "read", 1, 5), "file"},     {fault("A", "read", 1, 5) + "when = 1\n", "when"},
    };
    for (const Case& c : cases) {
        try {
            DosMachine dm({}, c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const MachineError& e) {
            // Only the key is looked for, so the wording of the messages can change without
            // breaking the test.
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

// The same rule for the power cut section: a missing file, a negative count and an unknown key are
// each refused.
TEST(PowerCut, BadEntriesAreRefusedWithTheirKey) {
    struct Case {
        std::string text;
        const char* key;
    };
    const Case cases[] = {
        {"\n[faults.power_cut]\nafter_writes = 1\n", "file"},
        {"\n[faults.power_cut]\nfile = \"CHKDAT\"\nafter_writes = -1\n", "after_writes"},
        {"\n[faults.power_cut]\nfile = \"CHKDAT\"\nwhen = 1\n", "when"},
    };
    for (const Case& c : cases) {
        try {
            DosMachine dm({}, c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
            // The message must also name the profile file, with a colon after it, so that a user
            // can find the entry.
            EXPECT_NE(std::string(e.what()).find("machine.toml:"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pcsim::dos
