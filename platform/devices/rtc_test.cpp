/*
 * Tests the clock and its CMOS memory at two levels. Most tests drive a whole machine through the
 * index and data ports and compare what a program would read, including interrupts that arrive
 * through the two interrupt controllers. The calendar tests call rtc_advance and rtc_shift
 * directly on ten-byte arrays laid out as registers 00h-09h. Tests that write the time set the SET
 * bit of register B first, so that no update falls between the writes.
 */
#include "platform/devices/rtc.hpp"

#include <gtest/gtest.h>

#include <array>

#include "platform/devices/cmos_image.hpp"
#include "platform/devices/device_test_support.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/rtc_calendar.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::idle_until;
using testing::TestMachine;
using testing::virtual_profile;

using namespace rtc;
constexpr uint8_t kRun1024Hz = kDividerRun | kRate1024Hz;

// The index write comes first because it selects what the data port reaches. The registers used
// here are below 80h, so each access also leaves the NMI mask bit clear.
uint8_t cmos_in(Machine& m, uint8_t reg) {
    m.out8(kIndexPort, reg);
    return m.in8(kDataPort);
}

void cmos_out(Machine& m, uint8_t reg, uint8_t v) {
    m.out8(kIndexPort, reg);
    m.out8(kDataPort, v);
}

TEST(RtcCmos, PowerOnContentsComeFromTheProfile) {
    TestMachine tm(virtual_profile("extended_kb = 15360", "extended_kb = 7168"));
    Machine& m = tm.m();
    m.cli();
    std::array<uint8_t, 128> c{};
    // Starts after the clock's own registers; those entries of the array stay 0.
    for (int r = kClockRegisters; r < 128; ++r) c[size_t(r)] = cmos_in(m, uint8_t(r));
    EXPECT_EQ(c[kCmosDiagnostic], 0x00);
    EXPECT_EQ(c[kCmosDisketteTypes], 0x44) << "two 1.44 MB drives";
    // Sizes are stored low byte first, so 640 is 80h then 02h. The checksum further down is stored
    // high byte first.
    EXPECT_EQ(c[kCmosBaseMemory] | c[kCmosBaseMemory + 1] << 8, 640);
    EXPECT_EQ(c[kCmosExtendedMemory] | c[kCmosExtendedMemory + 1] << 8, 7168);
    EXPECT_EQ(c[kCmosPostExtendedMemory] | c[kCmosPostExtendedMemory + 1] << 8, 7168);
    EXPECT_EQ(c[0x22], 0x00);
    EXPECT_EQ(c[kCmosChecksum] << 8 | c[kCmosChecksum + 1], cmos_sum(c.data()));
    EXPECT_EQ(cmos_in(m, kRegD), kValidRam);
    EXPECT_EQ(cmos_in(m, kRegB), k24Hour);
}

// Both overridden registers, 13h and 22h, lie inside the summed range, so the checksum matches
// only if it is worked out after the overrides are applied.
TEST(RtcCmos, ProfileOverridesKeepTheChecksumsValid) {
    TestMachine tm(virtual_profile(
        "[post]\n",
        "[post]\ncmos = [ { register = 0x22, value = 3 }, { register = 0x13, value = 0x10 } ]\n"));
    Machine& m = tm.m();
    std::array<uint8_t, 128> c{};
    // 10h-3Fh is enough here: it holds the bytes that are summed as well as the stored checksums.
    // The rest of the array stays 0.
    for (int r = 0x10; r < 0x40; ++r) c[size_t(r)] = cmos_in(m, uint8_t(r));
    EXPECT_EQ(c[0x22], 3);
    EXPECT_EQ(c[0x13], 0x10);
    EXPECT_EQ(c[kCmosChecksum] << 8 | c[kCmosChecksum + 1], cmos_sum(c.data()));

    // Without EISA the CRC of 10h-31h is kept in 32h-33h as well.
    TestMachine other(virtual_profile("eisa = true", "eisa = false"));
    for (int r = 0x10; r < 0x40; ++r) c[size_t(r)] = cmos_in(other.m(), uint8_t(r));
    EXPECT_EQ(c[kCmosCrc] << 8 | c[kCmosCrc + 1], cmos_crc(c.data()));
}

TEST(RtcCmos, ChecksumsAreTheSumAndCcittFalseCrc) {
    const uint8_t nine[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16_ccitt_false(nine), 0x29B1);
    // With no input the CRC is still at its starting value.
    EXPECT_EQ(crc16_ccitt_false({}), 0xFFFF);
    std::array<uint8_t, 128> c{};
    c.fill(0xEE);  // outside the summed range
    for (int r = kCmosSumFirst; r <= kCmosSumLast; ++r) c[size_t(r)] = 0xFF;
    // 30 * FFh is 1DE2h, so the sum has to carry beyond one byte. A stray EEh from outside the
    // range would change it.
    EXPECT_EQ(cmos_sum(c.data()), uint16_t(30 * 0xFF)) << "16 bits, wrapping";
    // The CRC runs over 22h bytes, four more than the sum, so it takes in some of the EEh filler
    // too.
    EXPECT_EQ(cmos_crc(c.data()),
              crc16_ccitt_false(std::span<const uint8_t>(c).subspan(kCmosSumFirst, 0x22)));
}

// Passes a byte in each direction: the child finds the parent's 5Ah and reports it through its
// exit code, then leaves A5h for the parent to read.
TEST(RtcCmos, ContentsSurviveIntoTheNextProgram) {
    TestMachine tm;
    Machine& m = tm.m();
    m.cli();
    cmos_out(m, 0x40, 0x5A);
    auto child = testing::run_child_program(tm.dir(), [](Machine& cm) {
        uint8_t seen = cmos_in(cm, 0x40);
        cmos_out(cm, 0x41, 0xA5);
        return seen == 0x5A ? 0 : 1;
    });
    m.reschedule();
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(cmos_in(m, 0x41), 0xA5);
}

TEST(RtcCmos, NmiMaskIsBit7OfTheIndex) {
    TestMachine tm;
    Machine& m = tm.m();
    m.cli();
    int nmis = 0;
    Hook h = m.hook_vector(0x02, [&](Regs&, const Chain&) { ++nmis; });
    m.out8(kIndexPort, kNmiOff | kRegD);
    EXPECT_EQ(m.in8(kIndexPort), kNmiOff | kRegD);
    // Raised with the mask on, the NMI has to wait. The index write that clears bit 7 delivers it,
    // which is why the count is checked straight after that write.
    m.raise_nmi();
    EXPECT_EQ(nmis, 0);
    m.out8(kIndexPort, kRegD);
    EXPECT_EQ(nmis, 1) << "a waiting NMI comes in once the mask is off";
    m.unhook(h);
}

TEST(RtcClock, UpdateInProgressLeadsEachSecondBy244us) {
    TestMachine tm;
    Machine& m = tm.m();
    m.cli();
    auto uip = [&] { return (cmos_in(m, kRegA) & kUip) != 0; };
    while (!uip()) {
    }
    // Read while the bit is still up, so this is the second before the update.
    uint8_t sec = cmos_in(m, kSeconds);
    uint64_t rise = m.now();
    while (uip()) {
    }
    uint64_t fall = m.now();
    // Times are in nanoseconds: 244 us expected, with 4 us allowed for the steps of the polling
    // loop.
    EXPECT_NEAR(double(fall - rise), 244e3, 4e3);
    uint8_t next = cmos_in(m, kSeconds);
    EXPECT_NE(next, sec) << "the time moves on when the bit falls";
    while (!uip()) {
    }
    EXPECT_NEAR(double(m.now() - rise), 1e9, 4e3) << "once a second";

    cmos_out(m, kRegB, kSet | k24Hour);  // SET: no updates, no update-in-progress
    uint8_t held = cmos_in(m, kSeconds);
    // Three seconds would change the seconds register if SET did not hold it.
    m.clock().advance_to(m.now() + 3 * kNsPerSec);
    EXPECT_FALSE(uip());
    EXPECT_EQ(cmos_in(m, kSeconds), held);
}

TEST(RtcClock, SetTimeRollsOverTheHour) {
    TestMachine tm;
    Machine& m = tm.m();
    m.cli();
    // SET stops updates while the three registers are written; clearing it below starts the clock
    // from 01:59:59.
    cmos_out(m, kRegB, kSet | k24Hour);
    cmos_out(m, kHours, 0x01);
    cmos_out(m, kMinutes, 0x59);
    cmos_out(m, kSeconds, 0x59);
    cmos_out(m, kRegB, k24Hour);
    m.clock().advance_to(m.now() + 2500 * kNsPerMs);
    EXPECT_EQ(cmos_in(m, kHours), 0x02);
    EXPECT_EQ(cmos_in(m, kMinutes), 0x00);
    uint8_t s = cmos_in(m, kSeconds);
    // 2.5 s holds two or three updates, depending on where in a second it begins. Two lead from 59
    // through 00 to 01, three to 02.
    EXPECT_TRUE(s == 0x01 || s == 0x02) << int(s);
}

// One call of rtc_advance. The alarm bytes are 0 before and after, so comparing the whole array
// also shows that they are left alone.
struct CalendarCase {
    uint8_t reg_b;
    std::array<uint8_t, 10> before;  // registers 00h-09h
    uint64_t seconds;
    std::array<uint8_t, 10> after;
};

TEST(RtcClock, CalendarAdvancesInTheSelectedEncoding) {
    // sec, alarm, min, alarm, hour, alarm, day of week, day, month, year
    const CalendarCase cases[] = {
        // BCD 24-hour: end of the century's last day, Friday
        {k24Hour,
         {0x59, 0, 0x59, 0, 0x23, 0, 6, 0x31, 0x12, 0x99},
         1,
         {0x00, 0, 0x00, 0, 0x00, 0, 7, 0x01, 0x01, 0x00}},
        // a leap year's February
        {k24Hour,
         {0x00, 0, 0x00, 0, 0x00, 0, 1, 0x28, 0x02, 0x04},
         86400,
         {0x00, 0, 0x00, 0, 0x00, 0, 2, 0x29, 0x02, 0x04}},
        {k24Hour,
         {0x00, 0, 0x00, 0, 0x00, 0, 1, 0x28, 0x02, 0x05},
         86400,
         {0x00, 0, 0x00, 0, 0x00, 0, 2, 0x01, 0x03, 0x05}},
        // Saturday wraps to Sunday
        {k24Hour,
         {0x30, 0, 0x10, 0, 0x12, 0, 7, 0x15, 0x06, 0x91},
         86400,
         {0x30, 0, 0x10, 0, 0x12, 0, 1, 0x16, 0x06, 0x91}},
        // binary 24-hour
        {kBinary | k24Hour, {59, 0, 59, 0, 23, 0, 3, 30, 4, 91}, 1, {0, 0, 0, 0, 0, 0, 4, 1, 5, 91}},
        // BCD 12-hour: 11:59:59 PM to 12:00:00 AM, 11:59:59 AM to 12:00:00 PM
        {0x00,
         {0x59, 0, 0x59, 0, kHourPm | 0x11, 0, 2, 0x10, 0x10, 0x91},
         1,
         {0x00, 0, 0x00, 0, 0x12, 0, 3, 0x11, 0x10, 0x91}},
        {0x00,
         {0x59, 0, 0x59, 0, 0x11, 0, 2, 0x10, 0x10, 0x91},
         1,
         {0x00, 0, 0x00, 0, kHourPm | 0x12, 0, 2, 0x10, 0x10, 0x91}},
        // a long jump at once: 400 days
        {k24Hour,
         {0x00, 0, 0x00, 0, 0x08, 0, 2, 0x01, 0x01, 0x91},
         400ull * 86400,
         {0x00, 0, 0x00, 0, 0x08, 0, 3, 0x05, 0x02, 0x92}},
        // registers out of range stay as they are
        {k24Hour,
         {0x75, 0, 0x00, 0, 0x08, 0, 2, 0x01, 0x01, 0x91},
         1,
         {0x75, 0, 0x00, 0, 0x08, 0, 2, 0x01, 0x01, 0x91}},
    };
    for (const CalendarCase& c : cases) {
        // A copy, because rtc_advance works in place and the cases are const.
        std::array<uint8_t, 10> r = c.before;
        rtc_advance(r.data(), c.reg_b, c.seconds);
        EXPECT_EQ(r, c.after) << "register B " << int(c.reg_b) << ", +" << c.seconds << " s";
    }
}

TEST(RtcClock, ShiftMovesTheCalendarEitherWayWithItsCentury) {
    struct Case {
        uint8_t reg_b;
        std::array<uint8_t, 10> before;
        int century;  // the century byte before and after, or -1 for none
        int64_t seconds;
        std::array<uint8_t, 10> after;
        int century_after;
    };
    // The weekday expected afterwards comes from the date, not from the register: going back from
    // 1 March 2000 starts and ends at 3, since 29 February 2000 was a Tuesday. In the binary case
    // the century byte 19h reads as 25, so the year is 2591, and its 11 October is a Tuesday as
    // well.
    const Case cases[] = {
        // forward over the end of a century: the century byte moves with the year
        {k24Hour,
         {0x30, 0, 0x59, 0, 0x23, 0, 6, 0x31, 0x12, 0x99},
         0x19,
         3600,
         {0x30, 0, 0x59, 0, 0x00, 0, 7, 0x01, 0x01, 0x00},
         0x20},
        // back over midnight and a new year (the host's clock set back)
        {k24Hour,
         {0x10, 0, 0x00, 0, 0x00, 0, 6, 0x01, 0x01, 0x27},
         0x20,
         -20,
         {0x50, 0, 0x59, 0, 0x23, 0, 5, 0x31, 0x12, 0x26},
         0x20},
        // without a century byte, 26 is 2026 (a Sunday), and 2000 was a leap year
        {k24Hour,
         {0x00, 0, 0x00, 0, 0x12, 0, 1, 0x27, 0x12, 0x26},
         -1,
         8 * 60 + 22,
         {0x22, 0, 0x08, 0, 0x12, 0, 1, 0x27, 0x12, 0x26},
         -1},
        {k24Hour,
         {0x00, 0, 0x00, 0, 0x00, 0, 3, 0x01, 0x03, 0x00},
         -1,
         -86400,
         {0x00, 0, 0x00, 0, 0x00, 0, 3, 0x29, 0x02, 0x00},
         -1},
        // binary 12-hour
        {kBinary,
         {0, 0, 0, 0, kHourPm | 11, 0, 2, 10, 10, 91},
         0x19,
         3600,
         {0, 0, 0, 0, 12, 0, 3, 11, 10, 91},
         0x19},
        // registers out of range stay as they are
        {k24Hour,
         {0x75, 0, 0x00, 0, 0x08, 0, 2, 0x01, 0x01, 0x91},
         0x19,
         60,
         {0x75, 0, 0x00, 0, 0x08, 0, 2, 0x01, 0x01, 0x91},
         0x19},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 10> r = c.before;
        uint8_t century = uint8_t(c.century);
        // A case with century -1 passes a null pointer, which makes rtc_shift choose the century
        // from the two-digit year.
        rtc_shift(r.data(), c.reg_b, c.century < 0 ? nullptr : &century, c.seconds);
        EXPECT_EQ(r, c.after) << "register B " << int(c.reg_b) << ", " << c.seconds << " s";
        if (c.century >= 0) {
            EXPECT_EQ(century, c.century_after) << c.seconds << " s";
        }
    }
}

// Counts IRQ 8 as a program would see it. A test calls install once, sets up the clock's
// registers, and then lets time pass with run_for, which bounds what the handler counts. tm has to
// be declared before m, which is a reference into it.
class RtcInterruptTest : public ::testing::Test {
  protected:
    TestMachine tm;
    Machine& m = tm.m();
    int irqs = 0;
    uint8_t flags_seen = 0;
    uint64_t window_end = kNever;  // interrupts after it are not counted
    Hook hook;

    void run_for(uint64_t duration) {
        // Set before idling, so that the handler can leave out an interrupt that arrives after the
        // window has closed.
        window_end = m.now() + duration;
        idle_until(m, window_end);
    }
    // Waits for the fall of the update-in-progress bit: an update has just happened.
    void sync_to_update() {
        // Waits for the bit to rise first; otherwise a call made between updates would return at
        // once, with no update having happened.
        while (!(cmos_in(m, kRegA) & kUip)) {
        }
        while (cmos_in(m, kRegA) & kUip) {
        }
    }

    // IRQ 8 handler; `read_c` says whether it reads register C (which lets the next interrupt in).
    void install(bool read_c) {
        // Interrupts stay off until the hook, the masks and the flags are ready.
        m.cli();
        hook = m.hook_vector(0x70, [this, read_c](Regs&, const Chain&) {
            if (m.now() <= window_end) ++irqs;
            // Reading register C clears it, so the flags are gathered over all the interrupts of a
            // run.
            if (read_c) flags_seen |= cmos_in(m, kRegC);
            // IRQ 8 comes in at the slave and reaches the processor through the master's cascade
            // input, so both need an end of interrupt.
            m.out8(pic::kSlaveCommandPort, pic::kEoi);
            m.out8(pic::kMasterCommandPort, pic::kEoi);
        });
        // A set bit masks a line. Only the cascade input stays open on the master, and only the
        // clock's line on the slave.
        m.out8(pic::kMasterDataPort, uint8_t(~(1u << pic::kCascadeIrq)));
        m.out8(pic::kSlaveDataPort, uint8_t(~(1u << (kIrq - 8))));
        // Drops flags left from before, which could otherwise hold the line up already.
        cmos_in(m, kRegC);
        m.sti();
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is unhooked before the fixture goes
        // away, with interrupts off.
        m.cli();
        m.unhook(hook);
    }
};

TEST_F(RtcInterruptTest, SourcesRaiseIrq8WhileEnabled) {
    struct Source {
        uint8_t reg_a, reg_b;
        uint64_t duration;
        int low, high;
        uint8_t flag;
    };
    // The bounds follow from the rate: 1024 Hz over 100 ms is 102.4 ticks, hence 101 to 103.
    const Source sources[] = {
        {kRun1024Hz, kPie | k24Hour, 100 * kNsPerMs, 101, 103, kPf},
        {kDividerRun | 0x0F, kPie | k24Hour, kNsPerSec, 2, 2, kPf},  // periodic, 2 Hz
        {kRun1024Hz, kUie | k24Hour, 3 * kNsPerSec, 3, 3, kUf},      // update ended
        {kRun1024Hz, kAie | k24Hour, 3 * kNsPerSec, 3, 3, kAf},      // alarm on every second (all don't care)
        {kRun1024Hz, k24Hour, 3 * kNsPerSec, 0, 0, 0x00},            // nothing enabled
    };
    install(true);
    cmos_out(m, kAlarmSeconds, 0xFF);  // every alarm byte matches anything
    cmos_out(m, kAlarmMinutes, 0xFF);
    cmos_out(m, kAlarmHours, 0xFF);
    for (const Source& s : sources) {
        // Sources are switched off and old flags read away before the counters are reset, so
        // nothing from the previous row is counted in this one.
        cmos_out(m, kRegB, k24Hour);
        cmos_out(m, kRegA, s.reg_a);
        cmos_in(m, kRegC);
        irqs = 0;
        flags_seen = 0;
        cmos_out(m, kRegB, s.reg_b);
        run_for(s.duration);
        EXPECT_GE(irqs, s.low) << "A " << int(s.reg_a) << " B " << int(s.reg_b);
        EXPECT_LE(irqs, s.high) << "A " << int(s.reg_a) << " B " << int(s.reg_b);
        // The last row expects no interrupt. Its handler should not run and gathers no flags, so
        // the count alone is checked.
        if (s.flag) {
            EXPECT_EQ(flags_seen & (kIrqf | s.flag), kIrqf | s.flag);
        }
    }
    cmos_out(m, kRegB, k24Hour);
}

TEST_F(RtcInterruptTest, RegisterCIsClearedByReadingAndHoldsIrq8Until) {
    install(false);
    cmos_out(m, kRegB, kPie | k24Hour);
    run_for(50 * kNsPerMs);
    EXPECT_EQ(irqs, 1) << "without reading register C the line stays up: one interrupt";
    EXPECT_EQ(cmos_in(m, kRegC), kIrqf | kPf);
    EXPECT_EQ(cmos_in(m, kRegC), 0x00) << "read-and-clear";
    // The reads above let the line drop, so the next periodic tick raises it once more. The
    // handler still leaves register C alone, and 5 ms adds just one interrupt.
    run_for(5 * kNsPerMs);
    EXPECT_EQ(irqs, 2);

    // An alarm at a given second: AF once, in the second it names.
    cmos_out(m, kRegB, k24Hour);
    cmos_in(m, kRegC);
    // Starting just after an update puts the next one almost a full second away, which the two
    // windows below rely on.
    sync_to_update();
    cmos_out(m, kRegB, kSet | k24Hour);
    cmos_out(m, kSeconds, 0x10);
    cmos_out(m, kAlarmSeconds, 0x12);
    cmos_out(m, kAlarmMinutes, kAlarmAny);
    cmos_out(m, kAlarmHours, kAlarmAny);
    cmos_out(m, kRegB, kAie | k24Hour);
    cmos_in(m, kRegC);
    irqs = 0;
    // One update falls in the first 1.5 s and brings the seconds to 11h, short of the alarm. The
    // second, at about 2 s, brings 12h and falls in the next window.
    run_for(1500 * kNsPerMs);
    EXPECT_EQ(irqs, 0);
    run_for(kNsPerSec);
    EXPECT_EQ(irqs, 1);
    EXPECT_EQ(cmos_in(m, kSeconds), 0x12);
    EXPECT_EQ(cmos_in(m, kRegC) & (kIrqf | kAf), kIrqf | kAf);
    cmos_out(m, kRegB, k24Hour);
}

}  // namespace
}  // namespace pcsim
