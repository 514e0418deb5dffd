// The CMOS byte read and write: the port sequence, NMI masked around the access, the caller's
// interrupt flag kept.

#include "forms/cmos.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "forms/test_support.hpp"
#include "platform/machine/device.hpp"

namespace {

using namespace formtest;

class CmosAccess : public ::testing::Test {
  protected:
    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
};

// The CMOS accesses alone; checks that a delay write to port EDh follows each of them.
std::vector<PortAccess> without_delays(const std::vector<PortAccess>& all) {
    std::vector<PortAccess> out;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 2 == 1) {
            EXPECT_EQ(all[i], (PortAccess{'o', 0xED, 0})) << "the delay after access " << i / 2;
            continue;
        }
        out.push_back(all[i]);
    }
    return out;
}

TEST_F(CmosAccess, WriteThenReadGoThroughTheMaskedSequenceWithADelayAfterEachAccess) {
    for (uint8_t reg : {uint8_t(0x26), uint8_t(0x13), uint8_t(0x3F)}) {
        const uint8_t value = uint8_t(0xA5 ^ reg);
        uint64_t n = mark(m);
        forms::write_cmos(value, reg);
        std::vector<PortAccess> all = port_accesses(m, n);
        ASSERT_EQ(all.size(), 12u);
        std::vector<PortAccess> w = without_delays(all);
        EXPECT_EQ(w[0], (PortAccess{'o', 0x70, 0x8D}));
        EXPECT_EQ(w[1].dir, 'i');
        EXPECT_EQ(w[1].port, 0x71);
        EXPECT_EQ(w[2], (PortAccess{'o', 0x70, reg}));
        EXPECT_EQ(w[3], (PortAccess{'o', 0x71, value}));
        EXPECT_EQ(w[4], (PortAccess{'o', 0x70, 0x0D}));
        EXPECT_EQ(w[5].port, 0x71);

        n = mark(m);
        const uint64_t start = m.now();
        EXPECT_EQ(forms::read_cmos(reg), value);
        EXPECT_GE(m.now() - start, 12 * m.core().clock.port_cost_ns) << "the delays cost machine time";
        all = port_accesses(m, n);
        ASSERT_EQ(all.size(), 12u);
        std::vector<PortAccess> r = without_delays(all);
        EXPECT_EQ(r[0], (PortAccess{'o', 0x70, 0x8D}));
        EXPECT_EQ(r[2], (PortAccess{'o', 0x70, reg}));
        EXPECT_EQ(r[3], (PortAccess{'i', 0x71, value}));
        EXPECT_EQ(r[4], (PortAccess{'o', 0x70, 0x0D}));
    }
}

// Stands in front of the clock's ports and notes whether interrupts were enabled at each access.
class InterruptFlagSpy : public pcsim::Device {
  public:
    explicit InterruptFlagSpy(pcsim::Machine& m) : m_(m), clock_(m.bus().owner(0x70)) {
        m.bus().claim(0x70, 0x71, this);
    }
    InterruptFlagSpy(const InterruptFlagSpy&) = delete;
    InterruptFlagSpy& operator=(const InterruptFlagSpy&) = delete;
    ~InterruptFlagSpy() override { m_.bus().claim(0x70, 0x71, clock_); }
    const char* name() const override { return "interrupt flag spy"; }
    uint8_t in8(uint16_t port) override {
        enabled.push_back(m_.interrupts_enabled());
        return clock_->in8(port);
    }
    void out8(uint16_t port, uint8_t value) override {
        enabled.push_back(m_.interrupts_enabled());
        clock_->out8(port, value);
    }
    std::vector<bool> enabled;  // one entry per access, in order

  private:
    pcsim::Machine& m_;
    pcsim::Device* clock_;
};

TEST_F(CmosAccess, InterruptsAreOffFromTheRegisterSelectOn) {
    // NMI is masked with interrupts as the caller had them; the register select, the transfer and
    // the unmasking run with interrupts off.
    const std::vector<bool> expected = {true, true, false, false, false, false};
    for (bool write : {true, false}) {
        pcsim::sti();
        InterruptFlagSpy spy(m);
        write ? forms::write_cmos(0x22, 0x26) : void(forms::read_cmos(0x26));
        EXPECT_EQ(spy.enabled, expected) << (write ? "write" : "read");
        EXPECT_TRUE(m.interrupts_enabled());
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
