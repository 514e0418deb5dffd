#include <gtest/gtest.h>

#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/process.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

Regs call(Machine& m, uint16_t ax) {
    Regs r;
    r.set_ax(ax);
    m.intr(0x21, r);
    return r;
}

TEST(Int21h, VerifyFlagVersionAndCurrentProgram) {
    DosMachine dm;
    Machine& m = dm.m();
    EXPECT_EQ(call(m, 0x5400).al(), 0) << "verify starts off";
    call(m, 0x2E01);
    EXPECT_EQ(call(m, 0x5400).al(), 1);
    call(m, 0x2E00);
    EXPECT_EQ(call(m, 0x5400).al(), 0);

    Regs v = call(m, 0x3000);
    EXPECT_EQ(v.al(), kDosMajor);
    EXPECT_EQ(v.ah(), kDosMinor);
    EXPECT_EQ(call(m, 0x5100).bx(), current_psp(m));
    EXPECT_EQ(call(m, 0x6200).bx(), current_psp(m));

    Regs unknown = call(m, 0x6C00);
    EXPECT_TRUE(unknown.cf());
    EXPECT_EQ(unknown.ax(), 1) << "invalid function";
}

}  // namespace
}  // namespace pcsim::dos
