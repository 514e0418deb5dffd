/*
 * Checks the interrupt controller pair through its ports and through direct calls to raise lines
 * and acknowledge. The fixture starts each test with processor interrupts off and all lines
 * unmasked, so a test calls acknowledge itself where the processor would. The last test turns
 * interrupts on and checks delivery to a hooked handler instead.
 */
#include "platform/devices/pic.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace pic;

// Programs the pair as a PC BIOS does: edge-triggered, cascaded, vectors 08h and 70h.
void init_pair(Machine& m) {
    // The order matters: after ICW1 the data port takes ICW2, ICW3 and ICW4 by position, and only
    // later writes reach the mask.
    m.out8(kMasterCommandPort, kIcw1 | kIcw1NeedsIcw4);
    m.out8(kMasterDataPort, kMasterVectors);
    // The master takes a bit mask of slave lines (04h), the slave its line number (2).
    m.out8(kMasterDataPort, 1u << kCascadeIrq);
    m.out8(kMasterDataPort, kIcw4Mode8086);
    m.out8(kSlaveCommandPort, kIcw1 | kIcw1NeedsIcw4);
    m.out8(kSlaveDataPort, kSlaveVectors);
    m.out8(kSlaveDataPort, kCascadeIrq);
    m.out8(kSlaveDataPort, kIcw4Mode8086);
}

class PicTest : public ::testing::Test {
  protected:
    testing::TestMachine tm;
    Machine& m = tm.m();
    Pic& pic = *m.find_device<Pic>();
    void SetUp() override {
        // Keeps the processor from taking requests before a test acknowledges them.
        m.cli();
        init_pair(m);
        m.out8(kMasterDataPort, 0x00);
        m.out8(kSlaveDataPort, 0x00);
    }
};

TEST_F(PicTest, MasksReadBackAtOddPorts) {
    m.out8(kMasterDataPort, 0xB8);
    m.out8(kSlaveDataPort, 0x9D);
    EXPECT_EQ(m.in8(kMasterDataPort), 0xB8);
    EXPECT_EQ(m.in8(kSlaveDataPort), 0x9D);
}

TEST_F(PicTest, PriorityAndCascade) {
    // Raised from lowest to highest priority among the master's levels 2, 3 and 1 out of order, so
    // the results show ranking rather than arrival.
    pic.pulse(12);
    pic.pulse(3);
    pic.pulse(1);
    EXPECT_EQ(pic.acknowledge(), kMasterVectors + 1);  // IRQ 1 first
    EXPECT_FALSE(pic.interrupt_pending()) << "IRQ 1 in service blocks lower levels";
    m.out8(kMasterCommandPort, kEoi);
    EXPECT_EQ(pic.acknowledge(), kSlaveVectors + 4);  // IRQ 12 through the cascade outranks IRQ 3
    EXPECT_EQ(pic.in_service(0), 1u << kCascadeIrq);
    EXPECT_EQ(pic.in_service(1), 0x10);
    // Both chips hold IRQ 12 in service. Ending it on the slave alone would leave master level 2
    // blocking IRQ 3.
    m.out8(kSlaveCommandPort, kEoi);
    m.out8(kMasterCommandPort, kEoi);
    EXPECT_EQ(pic.acknowledge(), kMasterVectors + 3);
}

// A run killed inside a handler leaves its interrupt in service; the next run starts with none,
// so the timer and the lines below it reach their handlers again. Masks and requests are kept.
TEST_F(PicTest, ANewRunStartsWithNoInterruptInService) {
    // Masks only IRQ 3, giving the mask a nonzero value to recognise after the new run begins.
    m.out8(kMasterDataPort, 0x08);
    pic.pulse(0);
    EXPECT_EQ(pic.acknowledge(), kMasterVectors + 0);
    pic.pulse(12);
    pic.pulse(1);
    EXPECT_FALSE(pic.interrupt_pending()) << "the timer in service blocks the lines below it";
    m.begin_run_devices();
    EXPECT_EQ(pic.in_service(0), 0);
    EXPECT_EQ(m.in8(kMasterDataPort), 0x08);
    EXPECT_EQ(pic.acknowledge(), kMasterVectors + 1);
    m.out8(kMasterCommandPort, kEoi);
    EXPECT_EQ(pic.acknowledge(), kSlaveVectors + 4);
}

TEST_F(PicTest, ReadIrrAndIsrThroughOcw3) {
    // Masking does not stop latching, so the request still shows in the IRR.
    m.out8(kMasterDataPort, 0xFF);
    pic.pulse(5);
    m.out8(kMasterCommandPort, kReadIrr);
    EXPECT_EQ(m.in8(kMasterCommandPort), 0x20);
    m.out8(kMasterDataPort, 0x00);
    pic.acknowledge();
    m.out8(kMasterCommandPort, kReadIsr);
    EXPECT_EQ(m.in8(kMasterCommandPort), 0x20);
    m.out8(kMasterCommandPort, kSpecificEoi | 5);
    // The ISR choice made above persists, so this read needs no new OCW3.
    EXPECT_EQ(m.in8(kMasterCommandPort), 0x00);
}

TEST_F(PicTest, LevelTriggeredThroughEdgeLevelRegister) {
    m.out8(kSlaveElcrPort, 1u << (11 - 8));  // IRQ 11 level-triggered
    EXPECT_EQ(m.in8(kSlaveElcrPort), 1u << (11 - 8));
    m.out8(kMasterElcrPort, 0xFF);
    EXPECT_EQ(m.in8(kMasterElcrPort), kMasterElcrWritable) << "IRQ 0-2 stay edge-triggered";
    pic.set_line(11, true);
    EXPECT_EQ(pic.acknowledge(), kSlaveVectors + 3);
    m.out8(kSlaveCommandPort, kEoi);
    m.out8(kMasterCommandPort, kEoi);
    EXPECT_TRUE(pic.interrupt_pending()) << "a level request stays while the line is high";
    pic.set_line(11, false);
    EXPECT_FALSE(pic.interrupt_pending());
}

TEST_F(PicTest, DeliveryHonoursInterruptFlagAndMask) {
    int calls = 0;
    // Vector 0Dh is base 08h plus IRQ 5.
    Hook h = m.hook_vector(0x0D, [&](Regs&, const Chain&) {
        ++calls;
        m.out8(kMasterCommandPort, kEoi);
    });
    m.out8(kMasterDataPort, 0x20);  // IRQ 5 masked
    // Latched while masked, so this one request must survive until both the mask and the interrupt
    // flag allow it.
    m.pulse_irq(5);
    m.sti();
    EXPECT_EQ(calls, 0);
    m.cli();
    m.out8(kMasterDataPort, 0x00);
    EXPECT_EQ(calls, 0) << "IF clear holds the request";
    m.sti();
    EXPECT_EQ(calls, 1);
    // Delivered at once because the handler's end-of-interrupt cleared level 5 from service.
    m.pulse_irq(5);
    EXPECT_EQ(calls, 2);
    // The handler refers to the local calls, so it must be removed before the test body ends.
    m.unhook(h);
}

}  // namespace
}  // namespace pcsim
