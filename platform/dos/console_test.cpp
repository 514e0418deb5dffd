/*
 * Exercises console input and output through INT 21h, as a program would call it. Each test builds
 * its own DosMachine, and most script keys for it, then compare returned registers, buffer
 * contents or screen rows. The break tests hook INT 23h with a handler that clears carry, because
 * carry set would end the program instead of resuming the call.
 */
#include <gtest/gtest.h>

#include "platform/dos/breaks.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/mem_io.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

// Returns AL; a test that needs the flags passes out to get the registers as well.
uint8_t call(Machine& m, uint8_t ah, uint8_t dl = 0, Regs* out = nullptr) {
    Regs r;
    r.set_ah(ah);
    r.set_dl(dl);
    m.intr(0x21, r);
    if (out) *out = r;
    return r.al();
}

// Buffered input (0Ah) into a buffer at 0060:0000 with room for `room` bytes and the CR; the bytes
// read, without the CR.
std::string buffered_read(Machine& m, uint8_t room) {
    // The first byte of the buffer holds the room, the second receives the count, and the text
    // starts at the third.
    FarPtr buf{0x0060, 0};
    m.mem().write8(m.mem().linear(buf), room);
    Regs r;
    r.set_ah(0x0A);
    r.ds = buf.seg;
    r.set_dx(buf.off);
    m.intr(0x21, r);
    return read_bytes(m, buf + 2, m.mem().read8(m.mem().linear(buf + 1)));
}

TEST(ConsoleInput, AnExtendedKeyReadsAsZeroThenItsScanCode) {
    DosMachine dm;
    Machine& m = dm.m();
    dm.keys("F1 a Left b");
    EXPECT_EQ(call(m, 0x08), 0x00);
    EXPECT_EQ(call(m, 0x0B), 0xFF) << "the held scan byte waits";
    EXPECT_EQ(call(m, 0x07), 0x3B);
    EXPECT_EQ(call(m, 0x07), 'a');
    EXPECT_EQ(call(m, 0x01), 0x00);
    EXPECT_EQ(call(m, 0x0B), 0xFF);
    Regs r;
    // Left has given only its 00h so far. The 'b' read afterwards shows that the flush took its
    // scan code but not the next scripted key.
    r.set_ax(0x0C00);  // flush: the held byte goes too
    m.intr(0x21, r);
    EXPECT_EQ(call(m, 0x07), 'b');
}

// Function 06h reads when DL is FFh and reports an empty keyboard in ZF; with another DL it writes
// that character. 01h waits and echoes, which puts the q on the screen ahead of the Z.
TEST(ConsoleInput, DirectInputDoesNotWaitAndEchoGoesToTheScreen) {
    DosMachine dm;
    Machine& m = dm.m();
    dm.keys("q");
    Regs r;
    call(m, 0x06, 0xFF, &r);
    EXPECT_TRUE(r.zf()) << "nothing typed yet: one look does not release the script's key";
    EXPECT_EQ(call(m, 0x01), 'q');
    EXPECT_EQ(testing::screen_row(m, 0), "q");
    call(m, 0x06, 'Z');
    EXPECT_EQ(testing::screen_row(m, 0), "qZ");
}

// Backspace turns abc into ab, d, e and f fill the five places, and g and h are refused. The count
// of 5 leaves out the CR, though the buffer holds it as a sixth byte.
TEST(ConsoleInput, BufferedLineInputEditsAndStopsAtTheLimit) {
    DosMachine dm;
    Machine& m = dm.m();
    dm.keys("\"abc\" Backspace \"defgh\" Enter");
    FarPtr buf{0x0060, 0};
    m.mem().write8(m.mem().linear(buf), 6);  // five characters and the CR
    Regs r;
    r.set_ah(0x0A);
    r.ds = buf.seg;
    r.set_dx(buf.off);
    m.intr(0x21, r);
    EXPECT_EQ(m.mem().read8(m.mem().linear(buf + 1)), 5);
    EXPECT_EQ(read_bytes(m, buf + 2, 6), "abdef\r");
    EXPECT_EQ(testing::screen_row(m, 0), "abdef");
}

TEST(ConsoleInput, CtrlCAndCtrlBreakCallTheProgramsInt23h) {
    DosMachine dm;
    Machine& m = dm.m();
    int calls = 0;
    // The handler keeps a reference to calls, so it is unhooked before calls goes out of scope.
    Hook h = m.hook_vector(0x23, [&calls](Regs& r, const Chain&) {
        ++calls;
        r.set_cf(false);  // go on
    });
    dm.keys("Ctrl+C x Break y");
    EXPECT_EQ(call(m, 0x08), 'x') << "the read goes on after the handler";
    EXPECT_EQ(calls, 1);
    // Only the break's echo is on the row, since 08h does not echo the x it returned.
    EXPECT_EQ(testing::screen_row(m, 0), "^C");
    EXPECT_EQ(call(m, 0x08), 'y');
    EXPECT_EQ(calls, 2) << "Ctrl-Break through INT 1Bh";
    dm.keys("Ctrl+C");
    EXPECT_EQ(call(m, 0x07), 0x03) << "07h does not check";
    EXPECT_EQ(calls, 2);
    m.unhook(h);
}

// The handler resumes the call, so ab is forgotten and only the text typed after the break is
// returned.
TEST(ConsoleInput, BufferedInputStartsAgainEmptyAfterAResumedBreak) {
    DosMachine dm;
    Machine& m = dm.m();
    Hook h = m.hook_vector(0x23, [](Regs& r, const Chain&) { r.set_cf(false); });
    dm.keys("\"ab\" Ctrl+C \"cd\" Enter");
    EXPECT_EQ(buffered_read(m, 10), "cd");
    m.unhook(h);
}

TEST(ConsoleInput, BreakOnChecksAtOtherCallsToo) {
    DosMachine dm;
    Machine& m = dm.m();
    int calls = 0;
    Hook h = m.hook_vector(0x23, [&calls](Regs& r, const Chain&) {
        ++calls;
        r.set_cf(false);
    });
    Regs b;
    m.intr(0x1B, b);  // Ctrl-Break as the keyboard BIOS reports it
    // The pending mark must outlast this call, because the same break is what the first 19h after
    // switching BREAK on acts on.
    call(m, 0x19);
    EXPECT_EQ(calls, 0) << "BREAK is off: only character I/O checks";
    Regs r;
    r.set_ax(0x3301);
    r.set_dl(1);
    m.intr(0x21, r);
    r.set_ax(0x3300);
    m.intr(0x21, r);
    EXPECT_EQ(r.dl(), 1);
    call(m, 0x19);
    EXPECT_EQ(calls, 1);
    call(m, 0x19);
    EXPECT_EQ(calls, 1) << "the break was acted on once";
    m.unhook(h);
}

// After ab the tab writes six blanks to reach column 8. On the next row it writes eight, because
// the CR has set the column back to 0.
TEST(ConsoleOutput, TabsStopEveryEightColumnsAndStringsEndAtDollar) {
    DosMachine dm;
    Machine& m = dm.m();
    FarPtr s{0x0060, 0};
    write_bytes(m, s, "ab\tc\r\n\tX$never");
    Regs r;
    r.set_ah(0x09);
    r.ds = s.seg;
    r.set_dx(s.off);
    m.intr(0x21, r);
    EXPECT_EQ(testing::screen_row(m, 0), "ab      c");
    EXPECT_EQ(testing::screen_row(m, 1), "        X");
}

TEST(StandardHandles, RedirectedInputFeedsTheCharacterFunctions) {
    DosMachine dm;
    Machine& m = dm.m();
    testing::write_host_file(dm.host("c/IN.TXT"), "hi\r\nthere\r\n");
    Result<uint16_t> in = open_file(m, "C:\\IN.TXT", open_mode::read);
    ASSERT_TRUE(in.ok());
    // Makes handle 0 refer to the file, so the calls below read it in place of the keyboard.
    ASSERT_EQ(dup2_handle(m, in.value, 0), DosError::none);
    EXPECT_EQ(call(m, 0x08), 'h');
    EXPECT_EQ(call(m, 0x0B), 0xFF);
    EXPECT_EQ(buffered_read(m, 20), "i");
    // The line feed left behind by the line before is not part of this result, so 0Ah passes over
    // it, whereas 08h below returns the next one as a byte.
    EXPECT_EQ(buffered_read(m, 20), "there");
    EXPECT_EQ(call(m, 0x08), '\n') << "0Ah stops at the CR; the line feed stays";
    EXPECT_EQ(call(m, 0x0B), 0x00) << "at the end of the file";
    // Reading past the end gives 1Ah, the DOS end-of-file character, instead of waiting.
    EXPECT_EQ(call(m, 0x08), 0x1A);
}

}  // namespace
}  // namespace pcsim::dos
