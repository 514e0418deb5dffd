// The maker's system-board ports: set-up mode and identifier, extended CMOS, EISA slot
// identification, system control ports.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/devices/board_setup.hpp"
#include "platform/devices/device_test_support.hpp"
#include "platform/devices/eisa_id.hpp"
#include "platform/devices/eisa_slots.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/system_control.hpp"
#include "platform/devices/xcmos.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace board_setup;
using testing::TestMachine;
using testing::virtual_profile;

// Changes the first match only. The text must occur in the profile: otherwise find gives npos and
// replace throws std::out_of_range.
std::string replaced(std::string p, const std::string& from, const std::string& to) {
    p.replace(p.find(from), from.size(), to);
    return p;
}

// The extended CMOS store is there only without EISA, so the tests that need it start from this
// profile.
std::string non_eisa_profile() {
    return virtual_profile("eisa = true", "eisa = false");
}

// Clearing 96h first means the mode begins with the write to 94h, whatever 96h held before.
void setup_on(Machine& m) {
    m.out8(kAdapterSetupPort, kAdapterSetupOff);
    m.out8(kSystemSetupPort, kSystemSetupOn);
}
void setup_off(Machine& m) {
    m.out8(kAdapterSetupPort, kAdapterSetupOff);
    m.out8(kSystemSetupPort, kSystemSetupOff);
}
// The high byte is read in a statement of its own, which fixes the order of the two port reads.
// Since both ports are read, each call is one whole reading for the zero-reads fault.
uint16_t read_id(Machine& m) {
    uint8_t hi = m.in8(kIdHighPort);
    return uint16_t(hi << 8 | m.in8(kIdLowPort));
}

TEST(BoardSetup, IdentifierAnswersOnlyInSetUpMode) {
    TestMachine tm;
    Machine& m = tm.m();
    EXPECT_EQ(read_id(m), 0xFFFF);
    EXPECT_EQ(m.in8(kSetupRegisterPort), 0xFF);
    setup_on(m);
    EXPECT_EQ(read_id(m), 0xF9FF);
    // 94h still holds 7Fh here, so this shows that a non-zero 96h is enough to leave the mode, and
    // that writing 0 again brings it back.
    m.out8(kAdapterSetupPort, 0x01);
    EXPECT_EQ(read_id(m), 0xFFFF) << "96h must hold 0";
    m.out8(kAdapterSetupPort, kAdapterSetupOff);
    EXPECT_EQ(read_id(m), 0xF9FF);
    setup_off(m);
    EXPECT_EQ(read_id(m), 0xFFFF);

    TestMachine type2(virtual_profile("board_id = 0xF9FF", "board_id = 0xFBFF"));
    setup_on(type2.m());
    EXPECT_EQ(read_id(type2.m()), 0xFBFF);
}

TEST(BoardSetup, ZeroReadsFaultAnswersZeroForTheFirstReadings) {
    TestMachine tm(virtual_profile("[keyboard]", "[faults]\nboard_id_zero_reads = 3\n\n[keyboard]"));
    Machine& m = tm.m();
    setup_on(m);
    // The identifier read as the retry loop does: until it is non-zero, at most 17 readings.
    int readings = 0;
    uint16_t id = 0;
    // Readings 1 to 3 answer 0 and the fourth gives F9FFh, so the count ends at 4. The limit of 17
    // ends the loop even if the identifier stays 0.
    while (id == 0 && readings < 17) {
        id = read_id(m);
        ++readings;
    }
    EXPECT_EQ(id, 0xF9FF);
    EXPECT_EQ(readings, 4);
    EXPECT_EQ(read_id(m), 0xF9FF);
}

TEST(BoardSetup, Port107OnlyInSetUpMode) {
    TestMachine tm(non_eisa_profile());
    Machine& m = tm.m();
    setup_on(m);
    EXPECT_EQ(m.in8(kSetupRegisterPort), kSetupRegisterPowerOn);
    // 81h differs both from the power-on value and from the 00h written after set-up mode ends, so
    // the last check can tell a kept value from a reset or an overwritten one.
    m.out8(kSetupRegisterPort, kXcmosHighOpen | kSetupRegisterPowerOn);
    setup_off(m);
    m.out8(kSetupRegisterPort, 0x00);  // ignored outside set-up mode
    EXPECT_EQ(m.in8(kSetupRegisterPort), 0xFF);
    setup_on(m);
    EXPECT_EQ(m.in8(kSetupRegisterPort), kXcmosHighOpen | kSetupRegisterPowerOn);
}

// The console library's extended-CMOS read: enable, address, data, park, disable.
uint8_t xcmos_read(Machine& m, uint16_t addr, bool enable) {
    // The read and write of 107h must lie between the switch on and the switch off, as outside
    // set-up mode the port reads FFh and drops writes. Opening turns 01h into 81h; closing clears
    // bit 7 and gives 01h again.
    auto set_up = [&m](uint8_t set, uint8_t clear) {
        m.out8(kSystemSetupPort, kSystemSetupOn);
        m.out8(kAdapterSetupPort, kAdapterSetupOff);
        m.out8(kSetupRegisterPort, uint8_t((m.in8(kSetupRegisterPort) & ~clear) | set));
        m.out8(kSystemSetupPort, kSystemSetupOff);
        m.out8(kAdapterSetupPort, kAdapterSetupOff);
    };
    if (enable) set_up(kXcmosHighOpen | kSetupRegisterPowerOn, 0);
    m.out16(xcmos::kAddressLowPort, addr);
    uint8_t v = m.in8(xcmos::kDataPort);
    // The address goes back to its parked value before bit 7 is cleared, so the data port no
    // longer points at the byte just read.
    m.out16(xcmos::kAddressLowPort, xcmos::kParkedAddress);
    if (enable) set_up(kSetupRegisterPowerOn, kXcmosHighOpen);
    return v;
}

// Leaves 107h alone: a byte at 0800h or above is stored only if the caller has set bit 7
// beforehand.
void xcmos_write(Machine& m, uint16_t addr, uint8_t v) {
    m.out16(xcmos::kAddressLowPort, addr);
    m.out8(xcmos::kDataPort, v);
    m.out16(xcmos::kAddressLowPort, xcmos::kParkedAddress);
}

TEST(ExtendedCmos, HighAddressesOnlyWhilePort107Bit7IsSet) {
    TestMachine tm(non_eisa_profile());
    Machine& m = tm.m();
    EXPECT_EQ(m.in8(xcmos::kAddressLowPort) | m.in8(xcmos::kAddressHighPort) << 8, xcmos::kParkedAddress)
        << "parked at power-on";
    struct Case {
        uint16_t addr;
        bool enabled;
        bool reachable;
    };
    // The addresses sit on both sides of each limit: 07FFh and 0800h for the part that bit 7
    // opens, 1FFFh and 2000h for the end of the 8 KB. 2000h stays out of reach even with the bit
    // set.
    const Case cases[] = {
        {0x0100, false, true}, {0x07FF, false, true}, {0x0800, false, false}, {0x1FFC, false, false},
        {0x0800, true, true},  {0x1FFF, true, true},  {0x2000, true, false},
    };
    for (const Case& c : cases) {
        setup_on(m);
        m.out8(kSetupRegisterPort,
               c.enabled ? kXcmosHighOpen | kSetupRegisterPowerOn : kSetupRegisterPowerOn);
        setup_off(m);
        // A value made from the address, cut to 8 bits: 1FFCh gives E5h and 1FFFh gives FAh. None
        // of the cases yields FFh, so a stored byte can't be mistaken for the answer of an
        // unreachable one.
        uint8_t v = uint8_t(c.addr * 7 + 1);
        xcmos_write(m, c.addr, v);
        m.out16(xcmos::kAddressLowPort, c.addr);
        EXPECT_EQ(m.in8(xcmos::kDataPort), c.reachable ? v : 0xFF)
            << std::hex << c.addr << " enabled " << c.enabled;
        m.out16(xcmos::kAddressLowPort, xcmos::kParkedAddress);
        EXPECT_EQ(m.in8(xcmos::kAddressLowPort), 0x86);
        EXPECT_EQ(m.in8(xcmos::kAddressHighPort), 0x01);
    }
    // Written while enabled, kept while disabled, and read back through the full sequence.
    setup_on(m);
    // The last case left bit 7 set, so it has to be cleared before the closed read below.
    m.out8(kSetupRegisterPort, kSetupRegisterPowerOn);
    setup_off(m);
    EXPECT_EQ(xcmos_read(m, 0x1FFF, false), 0xFF);
    // FAh, as the 1FFFh case stored it. The call opens the range itself, then closes it and parks
    // the address, which the next check relies on.
    EXPECT_EQ(xcmos_read(m, 0x1FFF, true), uint8_t(0x1FFF * 7 + 1));
    EXPECT_EQ(m.find_device<Xcmos>()->address(), xcmos::kParkedAddress);
}

TEST(ExtendedCmos, ProfileOverridesAndSurvivalIntoTheNextProgram) {
    TestMachine tm(non_eisa_profile());
    Machine& m = tm.m();
    xcmos_write(m, 0x0042, 0x99);
    // The child does the comparison itself and reports it through its exit code: 0 if the byte
    // written by the parent is still there, 1 if not.
    auto child = testing::run_child_program(tm.dir(), [](Machine& cm) {
        cm.out16(xcmos::kAddressLowPort, 0x0042);
        return cm.in8(xcmos::kDataPort) == 0x99 ? 0 : 1;
    });
    m.reschedule();
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);

    // 1FFCh lies in the part behind bit 7, so the value from the profile is read with the full
    // enable sequence.
    TestMachine lang(
        replaced(non_eisa_profile(), "[post]\n", "[post]\nxcmos = [ { address = 0x1FFC, value = 2 } ]\n"));
    EXPECT_EQ(xcmos_read(lang.m(), 0x1FFC, true), 2);
}

TEST(ExtendedCmos, PortsExistOnlyOnTheMakersMachinesWithoutEisa) {
    struct Case {
        const char* what;
        std::string profile;
        bool present;
    };
    // The second and third profiles each drop one condition, EISA absent or the maker's name, so
    // each is shown to be needed by itself.
    const Case cases[] = {
        {"the maker's, without EISA", non_eisa_profile(), true},
        {"the maker's EISA machine", virtual_profile(), false},
        {"another maker's, without EISA",
         replaced(non_eisa_profile(), "maker = \"KESTRANA\"", "maker = \"\""), false},
    };
    for (const Case& c : cases) {
        TestMachine tm(c.profile);
        for (uint16_t port = xcmos::kAddressLowPort; port <= xcmos::kDataPort; ++port) {
            // Asks the bus for an owner instead of reading the port, because a claimed data port
            // also reads FFh when its address is out of reach.
            EXPECT_EQ(tm.m().bus().owner(port) != nullptr, c.present)
                << c.what << ", port " << std::hex << port;
        }
    }
}

// The exchange as the keyboard lock makes it: 03h 1Ah to 7F02h, wait for bit 1, drop an answer
// already there, 48h to 7F03h, wait for bit 0, read the answer.
struct MailboxExchange {
    // The first status is taken after 03h 1Ah, before the command 48h; the second after the
    // command, before the answer is read.
    uint8_t ready_status, answer_status, answer;
};
// The high address byte stays 7Fh throughout, so writing the low byte alone moves between the
// status at 7F02h and the data at 7F03h. Each status is read once, without a waiting loop.
MailboxExchange mailbox_exchange(Machine& m) {
    MailboxExchange x{};
    m.out8(xcmos::kAddressHighPort, 0x7F);
    m.out8(xcmos::kAddressLowPort, 0x02);
    m.out8(xcmos::kDataPort, 0x03);
    m.out8(xcmos::kDataPort, 0x1A);
    x.ready_status = m.in8(xcmos::kDataPort);
    // Without a mailbox the status reads FFh, so this branch runs there too, and the extra read
    // changes nothing in the result.
    if (x.ready_status & 0x01) {
        m.out8(xcmos::kAddressLowPort, 0x03);
        m.in8(xcmos::kDataPort);
    }
    m.out8(xcmos::kAddressLowPort, 0x03);
    m.out8(xcmos::kDataPort, 0x48);
    m.out8(xcmos::kAddressLowPort, 0x02);
    x.answer_status = m.in8(xcmos::kDataPort);
    m.out8(xcmos::kAddressLowPort, 0x03);
    x.answer = m.in8(xcmos::kDataPort);
    return x;
}

TEST(ExtendedCmos, MailboxAt7F02hWhenTheProfileHasIt) {
    struct Case {
        const char* what;
        std::string profile;
        MailboxExchange want;
        bool store;  // the 8 KB answer
    };
    const std::string with = "eisa = true\nxcmos_mailbox = true";
    // With a mailbox the status goes from 02h, ready for a command, to 03h, with bit 0 added for
    // the waiting answer FAh. In the last case the ports do exist, but 7F02h lies beyond the 8 KB,
    // so it reads FFh all the same.
    const Case cases[] = {
        {"an EISA machine without it: nothing decodes the ports",
         virtual_profile(),
         {0xFF, 0xFF, 0xFF},
         false},
        {"an EISA machine with it: the 7Fxxh window alone",
         virtual_profile("eisa = true", with),
         {0x02, 0x03, 0xFA},
         false},
        {"the maker's machine without EISA, with it",
         virtual_profile("eisa = true", "eisa = false\nxcmos_mailbox = true"),
         {0x02, 0x03, 0xFA},
         true},
        {"the maker's machine without EISA, without it", non_eisa_profile(), {0xFF, 0xFF, 0xFF}, true},
    };
    for (const Case& c : cases) {
        TestMachine tm(c.profile);
        Machine& m = tm.m();
        MailboxExchange got = mailbox_exchange(m);
        EXPECT_EQ(got.ready_status, c.want.ready_status) << c.what;
        EXPECT_EQ(got.answer_status, c.want.answer_status) << c.what;
        EXPECT_EQ(got.answer, c.want.answer) << c.what;
        // The exchange left the address at 7F03h, so the low byte is enough to return to the
        // status. Reading the answer cleared bit 0, hence 02h instead of 03h.
        m.out8(xcmos::kAddressLowPort, 0x02);
        if (c.want.answer == 0xFA) {
            EXPECT_EQ(m.in8(xcmos::kDataPort), 0x02) << c.what << ": the answer was taken";
        }
        // 0042h is below 0800h and needs no enabling, so the result depends only on whether the
        // machine has the store.
        xcmos_write(m, 0x0042, 0x99);
        EXPECT_EQ(xcmos_read(m, 0x0042, false), c.store ? 0x99 : 0xFF) << c.what;
    }
    // A fresh machine, on which the opening pair 03h 1Ah has not yet been written.
    TestMachine tm(virtual_profile("eisa = true", with));
    Machine& m = tm.m();
    m.out16(xcmos::kAddressLowPort, xcmos::kMailboxStatus);
    m.out8(xcmos::kDataPort, 0x1A);
    EXPECT_EQ(m.in8(xcmos::kDataPort), 0x00) << "1Ah alone opens nothing";
    m.out8(xcmos::kDataPort, 0x03);
    // The 04h in between breaks the pair, so the 1Ah that follows must not open the mailbox.
    m.out8(xcmos::kDataPort, 0x04);
    m.out8(xcmos::kDataPort, 0x1A);
    EXPECT_EQ(m.in8(xcmos::kDataPort), 0x00) << "03h and 1Ah in a row only";
}

TEST(EisaSlots, IdentifiersCompressAsEisaDoes) {
    struct Case {
        const char* text;
        bool valid;
        EisaId bytes;
    };
    // Each letter becomes 5 bits, A being 1, below a leading zero bit. KES is 11, 5, 19, or 0
    // 01011 00101 10011, which makes 2Ch B3h; the four hex digits follow as two bytes, 10h 21h.
    const Case cases[] = {
        {"KES1021", true, {0x2C, 0xB3, 0x10, 0x21}},
        {"WDC0100", true, {0x5C, 0x83, 0x01, 0x00}},
        {"AAA0000", true, {0x04, 0x21, 0x00, 0x00}},
        {"ZZZffff", true, {0x6B, 0x5A, 0xFF, 0xFF}},
        {"kes1021", false, {}},
        {"KES102", false, {}},
        {"KES10G1", false, {}},
        {"K3S1021", false, {}},
    };
    for (const Case& c : cases) {
        auto id = compress_eisa_id(c.text);
        ASSERT_EQ(id.has_value(), c.valid) << c.text;
        // A refused text leaves the optional empty, so it must not be dereferenced below.
        if (!c.valid) continue;
        EXPECT_EQ(*id, c.bytes) << c.text;
        EXPECT_EQ(
            expand_eisa_id(*id), std::string(c.text).substr(0, 3) + [&] {
                // Expanding gives upper-case digits, so ZZZffff has to come back as ZZZFFFF and
                // the expected text is raised to match.
                std::string d(c.text + 3);
                for (char& ch : d) ch = char(std::toupper(ch));
                return d;
            }());
    }
}

TEST(EisaSlots, FilledSlotsAnswerTheirIdEmptySlotsReadFF) {
    TestMachine tm(virtual_profile("[post]\n", "[[slot]]\nnumber = 7\nid_bytes = 0x12345678\n\n[post]\n"));
    Machine& m = tm.m();
    struct Case {
        uint16_t base;
        EisaId bytes;
    };
    // The base is the slot number times 1000h plus C80h, so slot 7 answers at 7C80h. Its id_bytes
    // value appears highest byte first, and slot 5 has no entry.
    const Case cases[] = {
        {0x0C80, {0x2C, 0xB3, 0x01, 0x09}},  // the system board
        {0x1C80, {0x2C, 0xB3, 0x10, 0x21}},  // SCSI host adapter
        {0x2C80, {0x2C, 0xB3, 0x10, 0x11}},  // video board
        {0x7C80, {0x12, 0x34, 0x56, 0x78}}, {0x5C80, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m.in8(uint16_t(c.base + i)), c.bytes[size_t(i)]) << std::hex << c.base + i;
    }
    // A word read takes the lower port as its low byte: 10h at 1C82h and 21h at 1C83h make 2110h.
    EXPECT_EQ(m.in16(0x1C82), 0x2110) << "the adapter's product word";

    TestMachine isa(non_eisa_profile());
    EXPECT_EQ(isa.m().bus().owner(0x0C80), nullptr);
}

TEST(EisaSlots, BadSlotEntriesAreRefusedWithTheKey) {
    // In turn: an identifier with too few digits, a slot number whose ports would start at 10C80h,
    // past the 16-bit range, a slot already taken, and an entry without any identifier. Building
    // the machine must throw for each.
    const char* bad[] = {
        "[[slot]]\nnumber = 3\nid = \"KES10\"\n",
        "[[slot]]\nnumber = 16\nid = \"KES1000\"\n",
        "[[slot]]\nnumber = 1\nid = \"KES1000\"\n",  // slot 1 is filled already
        "[[slot]]\nnumber = 4\n",
    };
    for (const char* entry : bad) {
        EXPECT_THROW(TestMachine(virtual_profile("[post]\n", std::string(entry) + "\n[post]\n")),
                     std::exception)
            << entry;
    }
}

class SystemControlTest : public ::testing::Test {
  protected:
    TestMachine tm;
    // Bound to the machine inside tm, so it has to be declared after it.
    Machine& m = tm.m();
    void SetUp() override { m.cli(); }
};

TEST_F(SystemControlTest, PortBDataPathAndStatusBits) {
    using namespace sysctl;
    // Each of the four bits is set in one value and clear in the other, so a bit stuck either way
    // fails. The mask leaves out the bits that a write does not control.
    for (uint8_t v : {uint8_t(kGate2 | kParityOff), uint8_t(kSpeakerData | kChannelCheckOff)}) {
        m.out8(kPortB, v);
        EXPECT_EQ(m.in8(kPortB) & kPortBWritable, v);
    }
    m.out8(kPortB, 0x00);
    EXPECT_EQ(m.in8(kPortB) & (kParitySeen | kChannelCheckSeen), 0x00);
}

TEST_F(SystemControlTest, ParityAndChannelCheckRaiseNmiUnlessTurnedOff) {
    auto& sc = *m.find_device<SystemControl>();
    int nmis = 0;
    // Counts the NMIs and does not pass them on to the earlier handler.
    Hook h = m.hook_vector(0x02, [&](Regs&, const Chain&) { ++nmis; });
    m.out8(rtc::kIndexPort, rtc::kRegD);  // NMI on
    using namespace sysctl;
    struct Case {
        uint8_t port_b;
        bool parity;
        int nmis;
        uint8_t status;
    };
    // Each source is tried with its own turn-off bit clear and set. The last row sets the other
    // source's bit, which must not silence a parity error.
    const Case cases[] = {
        {0x00, true, 1, kParitySeen},
        {0x00, false, 1, kChannelCheckSeen},
        {kParityOff, true, 0, 0x00},
        {kChannelCheckOff, false, 0, 0x00},
        {kChannelCheckOff, true, 1, kParitySeen},
    };
    for (const Case& c : cases) {
        // Without this a status bit raised by one case would still show in the next.
        m.out8(kPortB, kParityOff | kChannelCheckOff);  // clears both status bits
        m.out8(kPortB, c.port_b);
        nmis = 0;
        if (c.parity) {
            sc.parity_error();
        } else {
            sc.channel_check();
        }
        EXPECT_EQ(nmis, c.nmis) << int(c.port_b) << " parity " << c.parity;
        EXPECT_EQ(m.in8(kPortB) & (kParitySeen | kChannelCheckSeen), c.status)
            << int(c.port_b) << " parity " << c.parity;
    }
    // The handler holds a reference to the local counter, so it is removed before the counter goes
    // out of scope.
    m.unhook(h);
}

TEST_F(SystemControlTest, FastA20ThroughPort92) {
    using namespace sysctl;
    m.out8(kPortA, 0x00);
    // FFFF:0010 is linear 100000h. With A20 off it becomes 0, so the second write replaces the
    // 1234h put there first.
    m.poke16({0x0000, 0x0000}, 0x1234);
    m.poke16({0xFFFF, 0x0010}, 0xA755);
    EXPECT_EQ(m.peek16({0x0000, 0x0000}), 0xA755) << "A20 off: FFFF:0010 wraps to 0";
    m.out8(kPortA, kFastA20);
    EXPECT_EQ(m.in8(kPortA) & kFastA20, kFastA20);
    EXPECT_EQ(m.core().cpu.a20_fast, 1);
    m.poke16({0xFFFF, 0x0010}, 0xAA55);
    // With A20 on, AA55h went to 100000h, so address 0 still holds the A755h from the wrapped
    // write.
    EXPECT_EQ(m.peek16({0x0000, 0x0000}), 0xA755);
    m.out8(kPortA, 0x00);
    EXPECT_EQ(m.core().cpu.a20_fast, 0);
}

TEST_F(SystemControlTest, ResetLinesEndTheProgramWithAResetRequest) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint8_t>> outs;
    };
    // The 8042 reset line is active low: FEh pulses output bit 0, and DCh written to the output
    // port leaves that bit clear.
    const std::vector<Case> cases = {
        {"port 92h bit 0", {{sysctl::kPortA, sysctl::kFastReset}}},
        {"8042 pulse FEh", {{kbc::kCommandPort, kbc::kPulseOutput | 0x0E}}},
        {"8042 output port bit 0", {{kbc::kCommandPort, kbc::kWriteOutputPort}, {kbc::kDataPort, 0xDC}}},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so that a request left by the one before can't satisfy the
        // check.
        m.core().run_flags &= ~kRunResetRequested;
        // The reset ends the program that asks for it, so a child makes the request and the parent
        // is left to check the flag. Exit code 0 instead of 7 shows that the child never got to
        // its return.
        auto child = testing::run_child_program(tm.dir(), [&](Machine& cm) {
            for (auto [port, v] : c.outs) cm.out8(port, v);
            return 7;  // reached only when no reset happened
        });
        m.reschedule();
        ASSERT_TRUE(child.exited) << c.name;
        EXPECT_EQ(child.code, 0) << c.name;
        EXPECT_TRUE(m.core().run_flags & kRunResetRequested) << c.name;
    }
    m.core().run_flags &= ~kRunResetRequested;
    // Written from the parent itself, which goes on running because setting A20 alone asks for no
    // reset.
    m.out8(sysctl::kPortA, sysctl::kFastA20);  // bit 0 clear: no reset
    EXPECT_FALSE(m.core().run_flags & kRunResetRequested);
}

}  // namespace
}  // namespace pcsim
