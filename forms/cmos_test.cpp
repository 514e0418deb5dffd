// The CMOS byte read and write: the port sequence, NMI masked around the access, the caller's
// interrupt flag kept.

#include "forms/cmos.hpp"

#include <gtest/gtest.h>

#include "forms/test_support.hpp"

namespace {

using namespace formtest;

class CmosAccess : public ::testing::Test {
  protected:
    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
};

TEST_F(CmosAccess, WriteThenReadGoThroughTheMaskedSequence) {
    for (uint8_t reg : {uint8_t(0x26), uint8_t(0x13), uint8_t(0x3F)}) {
        const uint8_t value = uint8_t(0xA5 ^ reg);
        uint64_t n = mark(m);
        forms::write_cmos(value, reg);
        std::vector<PortAccess> w = port_accesses(m, n);
        ASSERT_EQ(w.size(), 6u);
        EXPECT_EQ(w[0], (PortAccess{'o', 0x70, 0x8D}));
        EXPECT_EQ(w[1].dir, 'i');
        EXPECT_EQ(w[1].port, 0x71);
        EXPECT_EQ(w[2], (PortAccess{'o', 0x70, reg}));
        EXPECT_EQ(w[3], (PortAccess{'o', 0x71, value}));
        EXPECT_EQ(w[4], (PortAccess{'o', 0x70, 0x0D}));
        EXPECT_EQ(w[5].port, 0x71);

        n = mark(m);
        EXPECT_EQ(forms::read_cmos(reg), value);
        std::vector<PortAccess> r = port_accesses(m, n);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[0], (PortAccess{'o', 0x70, 0x8D}));
        EXPECT_EQ(r[2], (PortAccess{'o', 0x70, reg}));
        EXPECT_EQ(r[3], (PortAccess{'i', 0x71, value}));
        EXPECT_EQ(r[4], (PortAccess{'o', 0x70, 0x0D}));
    }
}

TEST_F(CmosAccess, CallersInterruptFlagIsKept) {
    for (bool enabled : {true, false}) {
        enabled ? pcsim::sti() : pcsim::cli();
        forms::write_cmos(0x11, 0x26);
        EXPECT_EQ(m.interrupts_enabled(), enabled);
        EXPECT_EQ(forms::read_cmos(0x26), 0x11);
        EXPECT_EQ(m.interrupts_enabled(), enabled);
    }
}

}  // namespace
