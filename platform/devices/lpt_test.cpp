// The printer ports at register level: the plug's status lines, nACK interrupts, the on-board
// port following the system board with its bidirectional mode, and the printer's strobe.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/devices/lpt_port.hpp"
#include "platform/devices/pic.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;
using testing::virtual_profile;

const std::string kDefaultLpt = "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"plug\"\n";

TEST(LptPort, ThePlugGivesItsNineStatusValues) {
    TestMachine tm;
    Machine& m = tm.m();
    // With data 0, control bits 0 and 1 take away 10h and 20h and bit 2 adds 40h; the ninth value
    // has SLCTIN and D0 high: 30h + 80h + 08h = B8h.
    const uint8_t want[9] = {0x30, 0x20, 0x10, 0x00, 0x70, 0x60, 0x50, 0x40, 0xB8};
    m.out8(0x378, 0);
    for (int c = 0; c < 9; ++c) {
        m.out8(0x37A, uint8_t(c));
        if (c == 8) m.out8(0x378, 1);
        EXPECT_EQ(m.in8(0x379), want[c] | 0x07) << c;
    }
    // Runs through the five low bits with the direction bit clear; the top two read 1, so 1Fh
    // comes back as DFh.
    for (int c = 0; c < 32; ++c) {
        m.out8(0x37A, uint8_t(c));
        EXPECT_EQ(m.in8(0x37A), 0xC0 | c);
    }
}

TEST(LptPort, ARisingAckInterruptsOnlyWithBit4) {
    struct Case {
        const char* fault;
        uint8_t enable;
        int irqs;
    } cases[] = {{"", 0x10, 1},
                 {"", 0x00, 0},
                 {"lpt1 = \"no_irq\"", 0x10, 0},
                 {"lpt1 = \"irq_when_disabled\"", 0x00, 1},
                 {"lpt1 = \"irq_falling_edge\"", 0x10, 1}};
    for (const Case& c : cases) {
        // A new machine for each case keeps a request left pending by one from being counted in
        // the next.
        TestMachine tm(virtual_profile() + "[faults]\n" + c.fault + "\n");
        Machine& m = tm.m();
        m.cli();
        m.out8(0x37A, uint8_t(0x04 | c.enable));
        // 0Ah to port 20h makes reads there return the interrupt request register, whose bit 7 is
        // IRQ 7; with interrupts off a request stays visible in it.
        m.out8(0x20, 0x0A);
        uint8_t before = m.in8(0x20) & 0x80;
        m.out8(0x37A, c.enable);  // INIT low: ACK falls
        uint8_t after_fall = m.in8(0x20) & 0x80;
        m.out8(0x37A, uint8_t(0x04 | c.enable));  // INIT high: ACK rises
        uint8_t after_rise = m.in8(0x20) & 0x80;
        const bool falling = std::string(c.fault) == "lpt1 = \"irq_falling_edge\"";
        if (std::string(c.fault) !=
            "lpt1 = \"irq_when_disabled\"") {  // else the power-on INIT pulse requested
            EXPECT_EQ(before, 0) << c.fault;
            EXPECT_EQ(after_fall != 0, falling && c.irqs) << c.fault;
        }
        // For the falling-edge fault this is the request from the fall, still pending because
        // nothing has accepted it.
        EXPECT_EQ(after_rise != 0, c.irqs == 1) << c.fault << int(c.enable);
    }
}

TEST(LptPort, TheOnboardPortFollowsTheBoardAndAloneHasTheBidirectionalMode) {
    TestMachine tm(
        virtual_profile(kDefaultLpt, kDefaultLpt + "[[parallel]]\nbase = 0x3BC\nattached = \"plug\"\n"));
    Machine& m = tm.m();
    LptPorts* ports = m.find_device<LptPorts>();
    uint16_t where = 0x378;
    bool mode = false;
    // Both lambdas read the locals by reference, so assigning where or mode below acts on the next
    // access.
    ports->follow_board([&] { return where; }, [&] { return mode; });
    m.out8(0x378, 0x12);
    m.out8(0x37A, 0x20);
    EXPECT_EQ(m.in8(0x378), 0x12) << "without the mode the latch reads back";
    mode = true;
    EXPECT_EQ(m.in8(0x378), 0xFF) << "input: the pins, undriven";
    m.out8(0x37A, 0x00);
    // The latch kept 12h while the pins were being read.
    EXPECT_EQ(m.in8(0x378), 0x12);
    m.out8(0x3BE, 0x20);
    m.out8(0x3BC, 0x34);
    EXPECT_EQ(m.in8(0x3BC), 0x34) << "the other port has no such mode";
    where = 0x278;
    EXPECT_EQ(m.in8(0x378), 0xFF) << "the old address";
    // The byte moves with the port, because latches are stored by port index and not by address.
    EXPECT_EQ(m.in8(0x278), 0x12);
    where = 0x3BC;
    EXPECT_EQ(m.in8(0x3BC), 0xFF) << "two ports on one base: neither answers";
}

TEST(LptPort, APrinterTakesStrobedBytes) {
    TestMachine tm(virtual_profile(kDefaultLpt, "[[parallel]]\nbase = 0x378\nattached = \"printer\"\n"));
    Machine& m = tm.m();
    EXPECT_EQ(m.in8(0x379), 0xDF);
    for (char ch : std::string("Hi")) {
        m.out8(0x378, uint8_t(ch));
        // 0Dh raises STROBE with INIT and SLCTIN held, and 0Ch lowers it again; without the second
        // write only the H would be taken.
        m.out8(0x37A, 0x0D);
        m.out8(0x37A, 0x0C);
    }
    // The file can be read while the machine still exists, as each byte is written out at its
    // strobe; the name is the default for port number 1.
    std::ifstream f(tm.dir() + "/lpt1.out", std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), "Hi");
}

TEST(LptPort, AStationPlugDrivesEveryStatusLineWithItsNumber) {
    // 0 shows that the low three bits come from the plug too, where the other peripherals give 1.
    for (int n : {0, 5, 0x87, 255}) {
        TestMachine tm(virtual_profile() + "[[parallel]]\nbase = 0x3BC\nstation = " + std::to_string(n) + "\n");
        EXPECT_EQ(tm.m().in8(0x3BD), n);
        tm.m().out8(0x3BE, 0x1F);
        EXPECT_EQ(tm.m().in8(0x3BD), n) << "whatever the port drives";
    }
}

TEST(LptProfile, BadEntriesAreRefused) {
    // Each text breaks one rule: an unknown base, key or attached word, a base the default profile
    // already uses, an unknown fault or register, a station out of range, and station beside
    // attached, which is refused even for "none".
    const char* cases[] = {
        "[[parallel]]\nbase = 0x3F8\n",
        "[[parallel]]\nbase = 0x3BC\ncolour = 1\n",
        "[[parallel]]\nbase = 0x3BC\nattached = \"plotter\"\n",
        "[[parallel]]\nbase = 0x378\n",
        "[[parallel]]\nbase = 0x3BC\n[faults]\nlpt1 = \"smoke\"\n",
        "[[parallel]]\nbase = 0x3BC\n[faults]\nlpt_stuck = { port = 1, register = \"dma\", bit = 1, value = "
        "1 }\n",
        "[[parallel]]\nbase = 0x3BC\nstation = 256\n",
        "[[parallel]]\nbase = 0x3BC\nstation = -1\n",
        "[[parallel]]\nbase = 0x3BC\nstation = 5\nattached = \"none\"\n",
    };
    for (const char* extra : cases) EXPECT_ANY_THROW(TestMachine tm(virtual_profile() + extra)) << extra;
}

}  // namespace
}  // namespace pcsim
