// INT 14h over the UART models: the COM table, initialisation, a character through the plug, and
// the time-outs that a faulted line gives.
#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using testing::TestMachine;
using testing::virtual_profile;

TEST(SerialBios, PowerOnListsThePortsTheProfileHas) {
    TestMachine both;
    EXPECT_EQ(bda(both.m()).com_base[0], 0x3F8);
    EXPECT_EQ(bda(both.m()).com_base[1], 0x2F8);
    // The profile text of the port at 3F8h is replaced by nothing, which leaves 2F8h as the
    // machine's only port.
    TestMachine com2(virtual_profile(
        "[[serial]]\nbase = 0x3F8\nonboard = true\nuart = \"16550a\"\nattached = \"plug\"\n", ""));
    EXPECT_EQ(bda(com2.m()).com_base[0], 0x2F8) << "COM2 alone is the first port";
    EXPECT_EQ(bda(com2.m()).com_base[1], 0);
}

TEST(SerialBios, InitialisationSendAndReceiveThroughThePlug) {
    TestMachine tm;
    Machine& m = tm.m();
    // AL=E3h is 111 00 0 11 in binary: 9600 baud, no parity, one stop bit, 8 data bits.
    Regs r = call(m, 0x14, 0x00E3, 0, 0, 0);
    EXPECT_EQ(r.ah(), 0x60) << "THRE and TEMT";
    // Bit 7 of the line control register puts the divisor latch at 3F8h; 115200 / 9600 gives 12.
    // It has to be cleared again below, or the data register would stay hidden behind the latch.
    m.out8(0x3FB, 0x80);
    EXPECT_EQ(m.in8(0x3F8), 12) << "9600 baud";
    m.out8(0x3FB, 0x03);
    // 8Bh is 100 01 0 11: 1200 baud, odd parity and 8 data bits, which makes 0Bh in the line
    // control register.
    EXPECT_EQ(call(m, 0x14, 0x008B).ah(), 0x60);
    EXPECT_EQ(m.in8(0x3FB), 0x0B) << "1200 baud, odd parity, 8 bits";
    // The plug returns what is sent, so the 41h sent here is the character the next call receives.
    r = call(m, 0x14, 0x0141);
    EXPECT_EQ(r.ah() & 0x80, 0);
    r = call(m, 0x14, 0x0200);
    EXPECT_EQ(r.ah(), 0x00);
    EXPECT_EQ(r.al(), 0x41);
    r = call(m, 0x14, 0x0200);
    EXPECT_EQ(r.ah(), 0x80) << "nothing more arrives";
    r = call(m, 0x14, 0x0300);
    EXPECT_EQ(r.al() & 0x20, 0x20) << "DSR through the plug";
}

TEST(SerialBios, ALineWithoutDsrAndCtsTimesOut) {
    TestMachine tm(virtual_profile() + "[faults]\ncom1 = \"timeout\"\n");
    Machine& m = tm.m();
    call(m, 0x14, 0x00E3);
    // The time-out is measured in machine time, in nanoseconds, not by the host's clock.
    uint64_t t0 = m.now();
    Regs r = call(m, 0x14, 0x0141);
    EXPECT_EQ(r.ah() & 0x80, 0x80);
    EXPECT_GE(m.now() - t0, 1000000000ull) << "0040:007C's one second";
    EXPECT_EQ(call(m, 0x14, 0x0200).ah(), 0x80);
}

}  // namespace
}  // namespace pcsim
