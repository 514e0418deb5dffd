/*
 * Checks function 38h of INT 21h and the country record it fills, starting each test on a fresh
 * simulated machine. Two tests go through country_call, which sets up the registers as a program
 * would and hands back what the interrupt left in them. The last test takes the typed country_info
 * instead and follows the far pointer in the record to the case-map routine.
 */
#include "platform/dos/country.hpp"

#include <gtest/gtest.h>

#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/mem_io.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

constexpr FarPtr kRecord{0x0060, 0x0010};

// DX has two uses: a get passes the record's offset within DS, while FFFFh asks for a set and
// names no buffer.
Regs country_call(Machine& m, uint8_t al, uint16_t bx, uint16_t dx) {
    Regs r;
    r.set_ah(0x38);
    r.set_al(al);
    r.set_bx(bx);
    r.ds = kRecord.seg;
    r.set_dx(dx);
    m.intr(0x21, r);
    return r;
}

TEST(Country, TheRecordHoldsTheUsConventionsAtItsOffsets) {
    DosMachine dm;
    Machine& m = dm.m();
    // Filling with EEh first means the zeros expected below must have been written by the call;
    // untouched bytes would fail the comparison.
    write_bytes(m, kRecord, std::string(sizeof(CountryInfo), '\xEE'));
    Regs r = country_call(m, 0x00, 0, kRecord.off);
    ASSERT_FALSE(r.cf());
    EXPECT_EQ(r.bx(), kCountryUsa);
    std::string raw = read_bytes(m, kRecord, sizeof(CountryInfo));
    EXPECT_EQ(raw.substr(0x00, 2), std::string("\0\0", 2)) << "month-day-year";
    EXPECT_EQ(raw.substr(0x02, 2), std::string("$\0", 2));
    EXPECT_EQ(raw.substr(0x0B, 2), std::string("-\0", 2)) << "date separator";
    EXPECT_EQ(raw.substr(0x0D, 2), std::string(":\0", 2)) << "time separator";
    EXPECT_EQ(raw[0x10], 2) << "currency digits";
    EXPECT_EQ(raw.substr(0x18, 10), std::string(10, '\0'));
}

TEST(Country, OnlyTheUsIsKnownToGetOrSet) {
    struct Case {
        uint8_t al;
        uint16_t bx;
        uint16_t dx;
        bool ok;
    } cases[] = {
        {0x00, 0, kRecord.off, true},                                 // the current country
        {0x01, 0, kRecord.off, true},                                 // by its code
        {0xFF, 1, kRecord.off, true},                                 // the code in BX
        {0x31, 0, kRecord.off, false},                                // Germany: no COUNTRY.SYS
        {0xFF, 0x0162, kRecord.off, false}, {0x01, 0, 0xFFFF, true},  // setting the country it is
        {0x2C, 0, 0xFFFF, false},
    };
    DosMachine dm;
    for (const Case& c : cases) {
        Regs r = country_call(dm.m(), c.al, c.bx, c.dx);
        EXPECT_EQ(!r.cf(), c.ok) << "AL " << int(c.al) << " BX " << c.bx << " DX " << c.dx;
        if (!c.ok) {
            // A refused country comes back as carry with error 2 in AX, for a get and a set alike.
            EXPECT_EQ(r.ax(), 2);
        }
    }
}

TEST(Country, TheCaseMapRoutineCapitalisesCodePage437) {
    DosMachine dm;
    Machine& m = dm.m();
    Result<CountryInfo> info = country_info(m, 0);
    ASSERT_TRUE(info.ok());
    struct Case {
        uint8_t in, out;
    } cases[] = {{0x81, 0x9A}, {0x84, 0x8E}, {0x87, 0x80}, {0x82, 0x90}, {0x94, 0x99},
                 {0xA4, 0xA5}, {0x85, 'A'},  {0xA3, 'U'},  {0x9A, 0x9A}, {0xE1, 0xE1}};
    // Accented letters without an accented capital fall to the plain letter (85h gives 'A'), while
    // 9Ah, already a capital, and E1h come back unchanged.
    for (const Case& c : cases) {
        Regs r;
        r.set_al(c.in);
        m.call_far(FarPtr::from_packed(info.value.case_map), r);
        EXPECT_EQ(r.al(), c.out) << std::hex << int(c.in);
    }
}

}  // namespace
}  // namespace pcsim::dos
