/*
 * Checks the CMOS readers by their port traffic and by the interrupt flag they leave. Each traffic
 * test notes the trace total, makes one call and compares the accesses recorded since then, so
 * both the values and their order are fixed.
 */
#include "console/clcmos.hpp"

#include <gtest/gtest.h>

#include "console/test_support.hpp"

namespace {

using cltest::port_accesses;
using cltest::PortAccess;
using pcsim::testing::TestMachine;

TEST(ClCmosRead, SelectsRegisterThenRegisterDWithTheCallersNmiBit) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    // The second selection is register 0Dh with bit 7 of the caller's register: B4h gives 80h |
    // 0Dh = 8Dh, while 22h has bit 7 clear and gives 0Dh.
    struct Case {
        uint8_t reg;
        uint8_t reselect;
    } cases[] = {{0x8E, 0x8D}, {0x0E, 0x0D}, {0x22, 0x0D}, {0xB4, 0x8D}};
    for (const Case& c : cases) {
        uint64_t mark = m.trace().total();
        cl_cmos_read(c.reg);
        auto io = port_accesses(m, mark);
        // This must stop the test on failure, because the lines below index four entries.
        ASSERT_EQ(io.size(), 4u) << int(c.reg);
        EXPECT_EQ(io[0], (PortAccess{'o', 0x70, c.reg}));
        // For the reads only direction and port matter here; the byte read is not compared.
        EXPECT_EQ(io[1].dir, 'i');
        EXPECT_EQ(io[1].port, 0x71);
        EXPECT_EQ(io[2], (PortAccess{'o', 0x70, c.reselect}));
        EXPECT_EQ(io[3].port, 0x71);
    }
}

TEST(ClCmosRead, InterruptFlagAfterwards) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    for (bool before : {false, true}) {
        before ? pcsim::sti() : pcsim::cli();
        cl_cmos_read(0x0E);
        EXPECT_TRUE(m.interrupts_enabled()) << "cl_cmos_read enables interrupts";
        // The flag is set up again because cl_cmos_read has just turned interrupts on whatever it
        // was before.
        before ? pcsim::sti() : pcsim::cli();
        cl_cmos_get(0x0E);
        EXPECT_EQ(m.interrupts_enabled(), before) << "cl_cmos_get keeps the caller's flag";
    }
}

// The address goes out low byte first: 1FFCh as FCh to port 74h and 1Fh to 75h. After the data
// read the parking address 0186h follows in the same order, as 86h and 01h.
TEST(ClXcmosRead, WordAddressThenDataThenParkedAddress) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    uint64_t mark = m.trace().total();
    cl_xcmos_read(0x1FFC);
    auto io = port_accesses(m, mark);
    ASSERT_EQ(io.size(), 5u);
    EXPECT_EQ(io[0], (PortAccess{'o', 0x74, 0xFC}));
    EXPECT_EQ(io[1], (PortAccess{'o', 0x75, 0x1F}));
    EXPECT_EQ(io[2].port, 0x76);
    EXPECT_EQ(io[2].dir, 'i');
    EXPECT_EQ(io[3], (PortAccess{'o', 0x74, 0x86}));
    EXPECT_EQ(io[4], (PortAccess{'o', 0x75, 0x01}));
}

}  // namespace
