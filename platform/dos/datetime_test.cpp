/*
 * Exercises the DOS clock through both the typed calls and INT 21h: a round trip, the limits of
 * dates and times, and the stamps given to files. The first three tests set or probe the clock
 * themselves. The last one compares a new machine's date with the host's, with the eisa setting
 * both on and off.
 */
#include "platform/dos/datetime.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/dos/dos_test_support.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

TEST(DateTime, DateAndTimeGoToTheClockAndComeBack) {
    DosMachine dm;
    Machine& m = dm.m();
    ASSERT_TRUE(set_date(m, 1991, 4, 19));
    ASSERT_TRUE(set_time(m, 23, 59, 58, 50));
    DosDate d = get_date(m);
    EXPECT_EQ(d.year, 1991);
    EXPECT_EQ(d.month, 4);
    EXPECT_EQ(d.day, 19);
    EXPECT_EQ(d.weekday, 5) << "a Friday";
    DosTime t = get_time(m);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    // The clock may move on between setting and reading, so 58 and 59 both pass, and the
    // hundredths are held only to their range.
    EXPECT_GE(t.second, 58);
    EXPECT_LT(t.hundredths, 100);
    Regs r;
    // Function 2Ah must report the date that the typed call stored, with the weekday in AL.
    r.set_ah(0x2A);
    m.intr(0x21, r);
    EXPECT_EQ(r.cx(), 1991);
    EXPECT_EQ(r.dh(), 4);
    EXPECT_EQ(r.dl(), 19);
    EXPECT_EQ(r.al(), 5);
}

TEST(DateTime, DosRefusesDatesAndTimesThatDoNotExist) {
    DosMachine dm;
    Machine& m = dm.m();
    struct Date {
        uint16_t y;
        uint8_t mo, d;
        bool ok;
    } dates[] = {{1980, 1, 1, true},   {1979, 12, 31, false}, {2099, 12, 31, true}, {2100, 1, 1, false},
                 {1992, 2, 29, true},  {1991, 2, 29, false},  {2000, 2, 29, true},  {1991, 4, 31, false},
                 {1991, 13, 1, false}, {1991, 0, 1, false},   {1991, 1, 0, false}};
    // The table takes both sides of each limit: 1979 and 1980, 2099 and 2100, and 29 February in
    // leap and common years, including 2000, which is leap because 400 divides it.
    for (const Date& c : dates) {
        Regs r;
        r.set_ah(0x2B);
        r.set_cx(c.y);
        r.set_dh(c.mo);
        r.set_dl(c.d);
        m.intr(0x21, r);
        EXPECT_EQ(r.al(), c.ok ? 0x00 : 0xFF) << c.y << "-" << int(c.mo) << "-" << int(c.d);
    }
    struct Time {
        uint8_t h, mi, s, hs;
        bool ok;
    } times[] = {{0, 0, 0, 0, true},    {23, 59, 59, 99, true}, {24, 0, 0, 0, false},
                 {12, 60, 0, 0, false}, {12, 0, 60, 0, false},  {12, 0, 0, 100, false}};
    for (const Time& c : times)
        EXPECT_EQ(set_time(m, c.h, c.mi, c.s, c.hs), c.ok) << int(c.h) << ":" << int(c.mi);
}

TEST(DateTime, StampsOfNewFilesComeFromTheClock) {
    DosMachine dm;
    Machine& m = dm.m();
    set_date(m, 1990, 12, 17);
    set_time(m, 9, 5, 7, 0);
    storage::DosStamp s = dos_now(m);
    // The stamp stores seconds halved, so 7 and 6 both become 3.
    EXPECT_EQ(s, storage::make_dos_stamp(1990, 12, 17, 9, 5, 6)) << "seconds in steps of two";
}

TEST(DateTime, ANewMachinesFilesCarryTheHostsDate) {
    auto today = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return storage::make_dos_stamp(uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1),
                                       uint8_t(tm.tm_mday), 0, 0, 0)
            .date;
    };
    for (const char* eisa : {"true", "false"}) {
        // The host's date is read on both sides of the machine's start, so a test that runs across
        // midnight still passes with either day.
        uint16_t before = today();
        pcsim::testing::TestMachine tm(
            pcsim::testing::virtual_profile("eisa = true", std::string("eisa = ") + eisa));
        uint16_t date = dos_now(tm.m()).date;
        uint16_t after = today();
        // The date word holds years since 1980 from bit 9, the month from bit 5 and the day in the
        // low five bits: 19 April 1991 is 11, 4 and 19.
        EXPECT_TRUE(date == before || date == after) << "eisa = " << eisa << ": " << (1980 + (date >> 9))
                                                     << "-" << ((date >> 5) & 15) << "-" << (date & 31);
    }
}

}  // namespace
}  // namespace pcsim::dos
