/*
 * Tests the keyboard controller and the keyboard behind it as a program sees them, through the
 * data, command and status ports. Keys are put in with type_bytes, and commands and their answers
 * go through port writes and reads. The fixture turns interrupts off and empties the output buffer
 * first, so each answer can be compared byte for byte. Where interrupts matter, a test hooks the
 * vector and opens them itself. Several tables run in order on one machine, so a row can depend on
 * the state left by the row before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/device_test_support.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/kbc_test_support.hpp"
#include "platform/devices/pic.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace kbc;
using namespace ps2kbd;
using testing::TestMachine;
using testing::virtual_profile;

// Command bytes: translation and the system flag, with the keyboard's interrupt or without it.
constexpr uint8_t kIrqOn = kTranslate | kSystemFlag | kKbdInterrupt;
constexpr uint8_t kIrqOff = kTranslate | kSystemFlag;

class KbcTest : public ::testing::Test {
  protected:
    TestMachine tm;
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();

    // Start-up may leave bytes waiting, and an interrupt handler could take bytes a test expects;
    // both are ruled out here.
    void SetUp() override {
        m.cli();
        drain();
    }
    bool byte_waiting() { return testing::kbc_byte_waiting(m); }
    void drain() {
        while (byte_waiting()) m.in8(kDataPort);
    }
    void command(uint8_t c) { m.out8(kCommandPort, c); }
    void write_command_byte(uint8_t v) {
        command(kWriteCommandByte);
        m.out8(kDataPort, v);
    }
    // Takes the next byte at the data port as the answer, so no key byte may be waiting when it is
    // called.
    uint8_t read_command_byte() {
        command(kReadCommandByte);
        return m.in8(kDataPort);
    }
    std::vector<uint8_t> output() { return testing::kbc_output(m); }
    // Collects only after the last byte is written. Where each byte's own answer matters, read
    // between writes as the keyboard command table does.
    std::vector<uint8_t> send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) m.out8(kDataPort, b);
        return output();
    }
};

using Bytes = std::vector<uint8_t>;

TEST_F(KbcTest, CommandByteAndStatus) {
    // The machine starts with the aux interrupt allowed as well; the write below takes that bit
    // away.
    EXPECT_EQ(read_command_byte(), kIrqOn | kAuxInterrupt);
    write_command_byte(kIrqOn);
    // The low four bits are compared whole, so this also checks that no output byte waits and that
    // the last write was not a command.
    EXPECT_EQ(m.in8(kStatusPort) & 0x0F, kStatusSystemFlag) << "system flag; last write was data";
    EXPECT_EQ(read_command_byte(), kIrqOn);
    command(kKeyboardDisable);
    EXPECT_EQ(read_command_byte() & kKbdOff, kKbdOff);
    EXPECT_EQ(m.in8(kStatusPort) & kStatusLastWasCommand, kStatusLastWasCommand)
        << "last write was a command";
    command(kKeyboardEnable);
    command(kAuxDisable);
    // The exact compare shows that enabling the keyboard cleared its off bit and that the aux bit
    // is separate from it.
    EXPECT_EQ(read_command_byte(), kIrqOn | kAuxOff);
    command(kAuxEnable);
    EXPECT_EQ(read_command_byte(), kIrqOn);
    // Clears the system flag on purpose, so that the self test below has something to set.
    write_command_byte(kTranslate | kKbdInterrupt);
    EXPECT_EQ(m.in8(kStatusPort) & kStatusSystemFlag, 0x00) << "system flag follows the command byte";
    command(kSelfTest);
    EXPECT_EQ(output(), Bytes{kbc::kSelfTestPassed});
    EXPECT_EQ(m.in8(kStatusPort) & kStatusSystemFlag, kStatusSystemFlag)
        << "the self test sets the system flag";
}

TEST_F(KbcTest, ControllerCommandAnswers) {
    struct Case {
        uint8_t cmd;
        Bytes answer;
    };
    const Case cases[] = {
        {kSelfTest, {kbc::kSelfTestPassed}},
        {kKeyboardTest, {kInterfaceTestPassed}},
        {kAuxTest, {kInterfaceTestPassed}},
        {kReadInputPort, {0xB0}},   // not inhibited, colour display, no jumper, 512 KB
        {kReadOutputPort, {0xCD}},  // A20 off, not in reset
        {kKeyboardDisable, {}},
        {kKeyboardEnable, {}},
    };
    // Each answer is read out in full before the next command. CDh for the output port has bit 0
    // set (not in reset) and bit 1 clear (A20 off).
    for (const Case& c : cases) {
        command(c.cmd);
        EXPECT_EQ(output(), c.answer) << std::hex << int(c.cmd);
    }
}

TEST_F(KbcTest, PortSixtyGivesTheLastByteAgainWhenEmpty) {
    const uint8_t key[] = {0x1E};
    kbc.type_bytes(key);
    EXPECT_EQ(m.in8(kStatusPort) & kStatusOutputFull, kStatusOutputFull);
    EXPECT_EQ(m.in8(kDataPort), 0x1E);
    // The status bit is what tells a new byte from the old one: the data port goes on giving 1Eh
    // after it clears.
    EXPECT_EQ(m.in8(kStatusPort) & kStatusOutputFull, 0x00);
    EXPECT_EQ(m.in8(kDataPort), 0x1E);
    EXPECT_EQ(m.in8(kDataPort), 0x1E);
}

TEST_F(KbcTest, Irq1OnlyForKeyboardBytesTheCommandByteAllows) {
    int irqs = 0;
    // Does what a real handler must: reading the byte frees the output buffer, and the
    // end-of-interrupt lets the interrupt controller deliver IRQ 1 again. Without either, later
    // rows could miss their interrupt.
    Hook h = m.hook_vector(0x09, [&](Regs&, const Chain&) {
        ++irqs;
        m.in8(kDataPort);
        m.out8(pic::kMasterCommandPort, pic::kEoi);
    });
    // A set bit masks a line, so the inverted value leaves IRQ 1 alone open and no other device
    // disturbs the count.
    m.out8(pic::kMasterDataPort, uint8_t(~(1u << kKeyboardIrq)));
    m.sti();
    struct Case {
        const char* what;
        uint8_t command_byte;
        bool typed;  // a key, else a controller answer
        int irqs;
    };
    const Case cases[] = {
        {"key, interrupt on", kIrqOn, true, 1},
        {"key, interrupt off", kIrqOff, true, 0},
        {"key, interface off", kIrqOn | kKbdOff, true, 0},
        {"controller answer", kIrqOn, false, 0},
    };
    for (const Case& c : cases) {
        // Rows that raise no interrupt leave their byte behind. The new command byte is written
        // before the drain, so a key held back by a disabled interface can come out and be thrown
        // away. The count is zeroed after sti, so an interrupt still pending from the set-up is
        // not counted.
        m.cli();
        write_command_byte(c.command_byte);
        drain();
        m.sti();
        irqs = 0;
        if (c.typed) {
            const uint8_t key[] = {0x30};
            kbc.type_bytes(key);
        } else {
            command(kSelfTest);
        }
        EXPECT_EQ(irqs, c.irqs) << c.what;
    }
    // A key waiting while the interrupt is off raises IRQ 1 when the command byte allows it.
    m.cli();
    write_command_byte(kIrqOff);
    drain();
    const uint8_t key[] = {0x31};
    kbc.type_bytes(key);
    m.sti();
    irqs = 0;
    // No new key is typed: the write alone must raise the interrupt for the byte already waiting.
    write_command_byte(kIrqOn);
    EXPECT_EQ(irqs, 1);
    m.cli();
    // The hook refers to the local irqs, so it must go before this function returns.
    m.unhook(h);
}

TEST_F(KbcTest, A20ThroughTheOutputPort) {
    struct Case {
        std::vector<std::pair<uint16_t, uint8_t>> outs;
        uint8_t a20;
    };
    // DFh and DDh differ only in bit 1, the A20 line; bit 0 stays set in both, as a 0 there resets
    // the machine.
    const Case cases[] = {
        {{{kCommandPort, kWriteOutputPort}, {kDataPort, 0xDF}}, 1},  // A20 on, not in reset
        {{{kCommandPort, kWriteOutputPort}, {kDataPort, 0xDD}}, 0},
        {{{kCommandPort, kA20On}}, 1},
        {{{kCommandPort, kA20Off}}, 0},
    };
    for (const Case& c : cases) {
        for (auto [port, v] : c.outs) m.out8(port, v);
        // Checked in the processor's state and in the output port, so the two cannot drift apart.
        EXPECT_EQ(m.core().cpu.a20_kbc, c.a20);
        command(kReadOutputPort);
        EXPECT_EQ(m.in8(kDataPort) & kA20, c.a20 ? kA20 : 0);
    }
    command(kA20On);
    m.poke16({0x0000, 0x0000}, 0x1111);
    // FFFF:0010 is FFFF0h + 10h = 100000h, the first byte past 1 MB. With A20 off, bit 20 is
    // dropped and the same address reads 00000h.
    m.poke16({0xFFFF, 0x0010}, 0x2222);
    EXPECT_EQ(m.peek16({0x0000, 0x0000}), 0x1111) << "A20 on: no wrap";
    command(kA20Off);
    EXPECT_EQ(m.peek16({0xFFFF, 0x0010}), 0x1111) << "A20 off: wraps";
}

TEST_F(KbcTest, KeyboardCommandsGetThroughWhileTheInterfaceIsDisabled) {
    struct Case {
        Bytes sent;
        Bytes answer;
    };
    // The order of rows counts: the lock-lights value is the parameter of the row before it, and
    // the last resend repeats the FEh that the unknown command 01h got. Scanning is turned off and
    // on again in adjacent rows.
    const Case cases[] = {
        {{kReset}, {kAck, ps2kbd::kSelfTestPassed}},
        {{kIdentify}, {kAck, kIdFirst, kIdSecond}},
        {{kEcho}, {kEcho}},
        {{kDisableScanning}, {kAck}},
        {{kEnableScanning}, {kAck}},
        {{kSetIndicators}, {kAck}},
        {{kScrollLockLed | kNumLockLed | kCapsLockLed}, {kAck}},
        {{kSetTypematic, 0x02}, {kAck, kAck}},
        {{kScanCodeSet, 0x00}, {kAck, kAck, 0x02}},
        {{0x01}, {kResend}},
        {{kResend}, {kResend}},  // the last byte again
    };
    // The second pass turns both interfaces and the keyboard interrupt off, and expects the same
    // answers.
    for (uint8_t cb : {kIrqOn, uint8_t(kIrqOff | kKbdOff | kAuxOff)}) {
        write_command_byte(cb);
        for (const Case& c : cases) {
            Bytes got;
            // Answers are gathered after each byte, so a command's acknowledgement is read before
            // its parameter is sent.
            for (uint8_t b : c.sent) {
                m.out8(kDataPort, b);
                Bytes part = output();
                got.insert(got.end(), part.begin(), part.end());
            }
            EXPECT_EQ(got, c.answer) << "command byte " << std::hex << int(cb) << ", sent " << int(c.sent[0]);
        }
    }
    write_command_byte(kIrqOn);
}

TEST_F(KbcTest, TypedBytesComeInOrderBehindCommandAnswers) {
    write_command_byte(kIrqOff);
    const uint8_t keys[] = {0x1E, 0x9E, 0x30, 0xB0};
    EXPECT_TRUE(kbc.keyboard_quiet());
    kbc.type_bytes(keys);
    EXPECT_FALSE(kbc.keyboard_quiet());
    EXPECT_EQ(m.in8(kDataPort), 0x1E);
    m.out8(kDataPort, kEcho);  // a command interrupts the byte on its way: the echo comes first
    // 9Eh was next in line when the echo was asked for; it must follow the echo and not be lost.
    EXPECT_EQ(output(), (Bytes{kEcho, 0x9E, 0x30, 0xB0}));
    EXPECT_TRUE(kbc.keyboard_quiet());

    // Keys wait while scanning is off (F5h) and while the interface is disabled; F4h drops those
    // not yet sent.
    EXPECT_EQ(send({kDisableScanning}), Bytes{kAck});
    kbc.type_bytes(keys);
    EXPECT_EQ(output(), Bytes{});
    // Only the acknowledgement comes back: the four bytes typed while scanning was off are gone.
    EXPECT_EQ(send({kEnableScanning}), (Bytes{kAck}));
    command(kKeyboardDisable);
    kbc.type_bytes(keys);
    EXPECT_EQ(output(), Bytes{});
    // Unlike scanning off and on, disabling the interface loses nothing, so the keys still count
    // as pending and come out in order once it is enabled.
    EXPECT_FALSE(kbc.keyboard_quiet());
    command(kKeyboardEnable);
    EXPECT_EQ(output(), (Bytes{0x1E, 0x9E, 0x30, 0xB0}));
}

TEST_F(KbcTest, QueuedKeysAreSeenByTheNextProgram) {
    write_command_byte(kIrqOff);
    const uint8_t keys[] = {0x2C, 0xAC};
    kbc.type_bytes(keys);
    // The child finds the device through its own Machine, so the keys must be carried in state
    // both programs share. Its exit code names the failed step: 1 no keys waiting, 2 wrong bytes,
    // 3 bytes left over.
    auto child = testing::run_child_program(tm.dir(), [](Machine& cm) {
        Kbc8042& k = *cm.find_device<Kbc8042>();
        if (k.keyboard_quiet()) return 1;
        auto next = [&cm] {
            // The wait has an end, so a lost key fails the comparison instead of hanging the
            // child. On a timeout the port is still read and gives a stale byte, such as 2Ch again
            // where ACh is due.
            uint64_t until = cm.now() + 2'000'000;
            while (!(cm.in8(kStatusPort) & kStatusOutputFull) && cm.now() < until) {
            }
            return cm.in8(kDataPort);
        };
        if (next() != 0x2C || next() != 0xAC) return 2;
        return k.keyboard_quiet() ? 0 : 3;
    });
    m.reschedule();
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
    // The child's reads must also have used up the keys for this program.
    EXPECT_TRUE(kbc.keyboard_quiet());
    write_command_byte(kIrqOn);
}

TEST_F(KbcTest, RedactedTraceKeepsKeyboardBytesOut) {
    const uint8_t key[] = {0x1E};
    struct Access {
        TraceKind kind;
        uint16_t port;
        uint8_t value;
    };
    for (bool redact : {false, true}) {
        m.trace().set_redact_keys(redact);
        kbc.type_bytes(key);
        ASSERT_TRUE(byte_waiting());
        // Taken after the helper's status reads, so the range holds just the four accesses below.
        uint64_t from = m.trace().total();
        m.in8(kDataPort);
        m.in8(kStatusPort);
        m.out8(kCommandPort, kKeyboardEnable);
        m.out8(kDataPort, kEcho);
        // With redaction on, values become 0 for the data port and for writes to the command port.
        // The status read keeps its value; its output-full bit is clear because the key was just
        // taken.
        const Access want[] = {
            {TraceKind::port_in, kDataPort, uint8_t(redact ? 0 : 0x1E)},
            {TraceKind::port_in, kStatusPort, kStatusNotInhibited | kStatusSystemFlag},  // status is no key
            {TraceKind::port_out, kCommandPort, uint8_t(redact ? 0 : kKeyboardEnable)},
            {TraceKind::port_out, kDataPort, uint8_t(redact ? 0 : kEcho)},
        };
        // The port accesses alone: the keyboard's answer may raise its interrupt meanwhile.
        std::vector<TraceEntry> got;
        for (const TraceEntry& e : m.trace().since(from))
            if (e.kind == uint8_t(TraceKind::port_in) || e.kind == uint8_t(TraceKind::port_out))
                got.push_back(e);
        ASSERT_EQ(got.size(), std::size(want)) << "redact " << redact;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, uint8_t(want[i].kind)) << i;
            EXPECT_EQ(got[i].port, want[i].port) << i;
            EXPECT_EQ(got[i].value, want[i].value) << "access " << i << ", redact " << redact;
            // Covers everything but a read of the status port. The flag is checked apart from the
            // value, since a 0 alone could be a real byte.
            const bool key_port = want[i].port != kStatusPort || want[i].kind == TraceKind::port_out;
            EXPECT_EQ(bool(got[i].width & kTraceRedacted), redact && key_port) << "access " << i;
        }
        // Removes the echo's answer, which would otherwise be read in place of the key in the next
        // round.
        drain();
    }
    m.trace().set_redact_keys(false);
}

// Builds its own machine, because the fault has to be in the profile before the machine starts.
// FFh also has the output-full bit set, so a loop waiting for that bit to clear would never end;
// each port is read just once. The typed key must not be left pending either.
TEST(KbcFaults, DeadControllerAnswersNothing) {
    TestMachine tm(virtual_profile("[keyboard]", "[faults]\nkbc_dead = true\n\n[keyboard]"));
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();
    const uint8_t key[] = {0x1E};
    kbc.type_bytes(key);
    m.out8(kCommandPort, kSelfTest);
    EXPECT_EQ(m.in8(kStatusPort), 0xFF);
    EXPECT_EQ(m.in8(kDataPort), 0xFF);
    EXPECT_TRUE(kbc.keyboard_quiet());
}

}  // namespace
}  // namespace pcsim
