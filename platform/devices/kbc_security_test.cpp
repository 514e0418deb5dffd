/*
 * Tests the keyboard controller's password and lock commands on a whole test machine. The fixture
 * loads a password and locks through the controller's ports, while typed keys are fed straight
 * into the device as scan bytes. Results are read back from the output buffer, the device's own
 * queries and the machine's trace. Interrupts stay off, so a test sees the bytes itself. A lock
 * needs a loaded password first, and most tests go through lock_with to keep that order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/kbc8042.hpp"
#include "platform/devices/kbc_test_support.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace kbc;
using testing::TestMachine;
using testing::virtual_profile;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kA = 0x1E, kB = 0x30, kC = 0x2E, kEnter = 0x1C, kLeftShift = 0x2A;
constexpr uint8_t kEnterBreak = kEnter | 0x80;

class KbcSecurityTest : public ::testing::Test {
  protected:
    // The members below are bound in declaration order: tm must come first, because m and kbc
    // refer into it.
    explicit KbcSecurityTest(const std::string& profile = virtual_profile()) : tm(profile) {}
    TestMachine tm;
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();

    // With interrupts off, no handler takes bytes before the test does; the read then throws away
    // what start-up left in the buffer.
    void SetUp() override {
        m.cli();
        output();
    }
    Bytes output() { return testing::kbc_output(m); }
    void command(uint8_t c) { m.out8(kCommandPort, c); }
    void write_ram(uint8_t at, uint8_t v) {
        command(uint8_t(kWriteRam + at));
        m.out8(kDataPort, v);
    }
    // The closing 00h installs the password, so an empty list sends only that byte and leaves none
    // installed.
    void load(const Bytes& codes) {
        command(kPasswordLoad);
        for (uint8_t c : codes) m.out8(kDataPort, c);
        m.out8(kDataPort, 0x00);
    }
    Bytes check() {
        command(kPasswordCheck);
        return output();
    }
    // What tlock sends: the password, then the RAM set-up and A6h.
    void lock_with(const Bytes& codes) {
        // FFh in both security bytes means nothing is sent at lock or unlock, so tests can compare
        // the output exactly. Both ignored codes are left Shift, which the matching table relies
        // on.
        load(codes);
        write_ram(kRamSecurityOnByte, 0xFF);
        write_ram(kRamSecurityOffByte, 0xFF);
        write_ram(kRamIgnoredCode1, kLeftShift);
        write_ram(kRamIgnoredCode2, kLeftShift);
        command(kSecurityOn);
    }
    // Each code pressed and released, as the keyboard sends them.
    void type(const Bytes& codes) {
        // A alone becomes 1Eh 9Eh: the break is the make with bit 7 set.
        Bytes bytes;
        for (uint8_t c : codes) {
            bytes.push_back(c);
            bytes.push_back(uint8_t(c | 0x80));
        }
        kbc.type_bytes(bytes);
    }
};

TEST_F(KbcSecurityTest, CheckAnswersWhetherAPasswordIsInstalled) {
    EXPECT_EQ(check(), Bytes{kNoPassword});
    load({kA, kB, kEnter});
    EXPECT_EQ(check(), Bytes{kPasswordInstalled});
    EXPECT_TRUE(kbc.password_installed());
    EXPECT_FALSE(kbc.security_on());
    load({});
    EXPECT_EQ(check(), Bytes{kNoPassword}) << "an empty load leaves no password";
}

TEST_F(KbcSecurityTest, SecurityWithoutPasswordDoesNothing) {
    command(kSecurityOn);
    EXPECT_FALSE(kbc.security_on());
    type({kA});
    EXPECT_EQ(output(), (Bytes{kA, uint8_t(kA | 0x80)}));
}

TEST_F(KbcSecurityTest, UnfinishedLoadKeepsTheOldPassword) {
    load({kA, kEnter});
    command(kPasswordLoad);
    m.out8(kDataPort, kB);
    command(kPasswordCheck);  // a command ends the load before its 00h
    EXPECT_EQ(output(), Bytes{kPasswordInstalled});
    command(kSecurityOn);
    // Had the broken-off load replaced the password, B would now open the lock.
    type({kB, kEnter});
    EXPECT_TRUE(kbc.security_on()) << "the unfinished load is not the password";
    type({kA, kEnter});
    EXPECT_FALSE(kbc.security_on());
}

// Keys typed while locked (each pressed and released), against whether the keyboard is unlocked
// after them; the password is A B C Enter.
TEST_F(KbcSecurityTest, MatchingTable) {
    struct Case {
        const char* what;
        Bytes keys;
        bool unlocked;
    };
    // The fifth row needs care in the matcher: after A B, the second A is wrong for C but must
    // count as a new first match. Dropping it would leave B C Enter without a start, and the lock
    // on.
    const Case cases[] = {
        {"the password and Enter", {kA, kB, kC, kEnter}, true},
        {"without Enter", {kA, kB, kC}, false},
        {"a wrong key in between", {kA, kB, 0x10, kC, kEnter}, false},
        {"a wrong start, then the password", {kB, 0x10, kA, kB, kC, kEnter}, true},
        {"a wrong key that begins the match", {kA, kB, kA, kB, kC, kEnter}, true},
        {"left Shift is passed over", {kLeftShift, kA, kLeftShift, kB, kC, kEnter}, true},
        {"right Shift is a wrong key", {kA, 0x36, kB, kC, kEnter}, false},
        {"the order matters", {kB, kA, kC, kEnter}, false},
    };
    for (const Case& c : cases) {
        lock_with({kA, kB, kC, kEnter});
        ASSERT_TRUE(kbc.security_on());
        type(c.keys);
        // The last key's break comes after the unlock, and reaches the host.
        EXPECT_EQ(output(), c.unlocked ? Bytes{kEnterBreak} : Bytes{}) << c.what << ": withheld while locked";
        EXPECT_EQ(kbc.security_on(), !c.unlocked) << c.what;
        // Rows that stay locked are opened with the full password, so the next row starts
        // unlocked. After "without Enter" three codes are already matched; the new A fails against
        // Enter and starts the match over.
        if (kbc.security_on()) type({kA, kB, kC, kEnter});
        ASSERT_FALSE(kbc.security_on()) << c.what;
        output();
        type({kA});
        EXPECT_EQ(output(), (Bytes{kA, uint8_t(kA | 0x80)})) << c.what << ": keys reach the host again";
    }
}

TEST_F(KbcSecurityTest, PrefixesAndBreakCodesArePassedOver) {
    lock_with({0x48, kEnter});
    // Traced: E0h is skipped, 48h matches, E0h and the break C8h are skipped, E1h and E0h are
    // skipped, 1Ch matches and unlocks. A skipped byte must not clear the progress made. No break
    // follows the last make, so nothing reaches the host.
    kbc.type_bytes(Bytes{0xE0, 0x48, 0xE0, 0xC8, 0xE1, 0xE0, 0x1C});
    EXPECT_FALSE(kbc.security_on()) << "grey Up and grey Enter match 48h and 1Ch";
    EXPECT_EQ(output(), Bytes{});
    EXPECT_EQ(m.in8(kStatusPort) & kStatusOutputFull, 0);
}

TEST_F(KbcSecurityTest, NoIrq1WhileLocked) {
    command(kWriteCommandByte);
    // The command byte allows IRQ 1 here, so only the lock can be what holds it back.
    m.out8(kDataPort, kTranslate | kSystemFlag | kKbdInterrupt);
    lock_with({kA, kEnter});
    // Taken after locking, so only the typed keys are searched; for an irq entry, port holds the
    // IRQ number.
    uint64_t from = m.trace().total();
    type({kB, kC});
    for (const TraceEntry& e : m.trace().since(from))
        EXPECT_FALSE(e.kind == uint8_t(TraceKind::irq) && e.port == kKeyboardIrq) << "IRQ 1 raised";
}

TEST_F(KbcSecurityTest, RamBytesGoToTheHostAtLockAndUnlock) {
    load({kA, kEnter});
    write_ram(kRamSecurityOnByte, 0x55);
    write_ram(kRamSecurityOffByte, 0x66);
    write_ram(kRamIgnoredCode1, 0x00);
    write_ram(kRamIgnoredCode2, 0x00);
    command(kSecurityOn);
    EXPECT_EQ(output(), Bytes{0x55});
    type({kA, kEnter});
    // The unlock byte comes ahead of Enter's break, which is the first key byte let through.
    EXPECT_EQ(output(), (Bytes{0x66, kEnterBreak}));
    // The password outlives the unlock, so locking again needs no new load.
    write_ram(kRamSecurityOnByte, 0x00);
    write_ram(kRamSecurityOffByte, 0xFF);
    command(kSecurityOn);
    type({kA, kEnter});
    EXPECT_EQ(output(), Bytes{kEnterBreak}) << "00h and FFh send nothing";
}

TEST_F(KbcSecurityTest, ResetKeepsPasswordAndLockPowerOnLosesThem) {
    lock_with({kA, kEnter});
    // The same device object is checked after each step: a reset keeps the security state, a
    // power-on clears it, and power_lost clears it when called directly.
    tm.session().reset();
    EXPECT_TRUE(kbc.password_installed());
    EXPECT_TRUE(kbc.security_on());
    tm.session().power_on();
    EXPECT_FALSE(kbc.password_installed());
    EXPECT_FALSE(kbc.security_on());
    lock_with({kA, kEnter});
    kbc.power_lost();
    EXPECT_FALSE(kbc.password_installed());
    EXPECT_FALSE(kbc.security_on());
}

TEST_F(KbcSecurityTest, TraceNeverKeepsThePasswordOrLockedKeys) {
    // Starts before the load, so the password's own port writes are in the range. Typed keys go in
    // through type_bytes and make no port writes.
    uint64_t from = m.trace().total();
    lock_with({kA, kB, kEnter});
    type({kC});
    m.in8(kDataPort);
    type({kA, kB, kEnter});
    int redacted = 0;
    for (const TraceEntry& e : m.trace().since(from)) {
        if (e.kind != uint8_t(TraceKind::port_in) && e.kind != uint8_t(TraceKind::port_out)) continue;
        if (e.width & kTraceRedacted) {
            ++redacted;
            EXPECT_EQ(e.value, 0u);
            EXPECT_EQ(e.port, kDataPort);
        } else if (e.port == kDataPort && e.kind == uint8_t(TraceKind::port_out)) {
            // The RAM set-up also writes to the data port unredacted, but its FFh and 2Ah differ
            // from A and B.
            EXPECT_NE(e.value, kA) << "a password byte in the clear";
            EXPECT_NE(e.value, kB) << "a password byte in the clear";
        }
    }
    EXPECT_EQ(redacted, 5) << "A, B, Enter and the 00h of the load, the read while locked";
}

class KbcPasswordSilentTest : public KbcSecurityTest {
  protected:
    // The fault is set in the profile text, before the machine is built, so it needs a fixture of
    // its own.
    KbcPasswordSilentTest()
        : KbcSecurityTest(virtual_profile() + "\n[faults]\nkbc_password_silent = true\n") {}
};

TEST_F(KbcPasswordSilentTest, CheckIsNotAnswered) {
    EXPECT_EQ(check(), Bytes{});
    // The lock must still work although the check is silent, so the state is asked of the device
    // directly.
    lock_with({kA, kEnter});
    EXPECT_EQ(check(), Bytes{});
    EXPECT_TRUE(kbc.security_on()) << "the other commands still work";
}

}  // namespace
}  // namespace pcsim
