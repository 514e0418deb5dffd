/*
 * Exercises the DOS handlers from the outside, by raising interrupts on a DosMachine and looking
 * at the registers that come back. The first test covers small INT 21h functions with no operands
 * beyond AX, the second the exchange of disk handler records over INT 2Fh.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/stub_ids.hpp"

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

    // 6Ch has no case in the dispatcher and so falls to its default; implementing it means
    // choosing another number here.
    Regs unknown = call(m, 0x6C00);
    EXPECT_TRUE(unknown.cf());
    EXPECT_EQ(unknown.ax(), 1) << "invalid function";
}

TEST(Int2Fh, DiskHandlerRecordsAreExchangedAndOtherFunctionsPassThrough) {
    DosMachine dm;
    Machine& m = dm.m();
    const FarPtr rom = m.builtin_stub(kBiosInt13Disk);
    Regs r;
    r.set_ah(0x13);
    r.ds = 0x1234;
    r.set_dx(0x0010);
    r.es = 0x5678;
    r.set_bx(0x0020);
    m.intr(0x2F, r);
    EXPECT_EQ(FarPtr(r.ds, r.dx()), rom) << "both records start as the ROM's entry";
    EXPECT_EQ(FarPtr(r.es, r.bx()), rom);
    // The registers now hold the ROM entry twice, so this call also puts the original records
    // back.
    m.intr(0x2F, r);
    EXPECT_EQ(FarPtr(r.ds, r.dx()), FarPtr(0x1234, 0x0010)) << "the second call gives back the first's";
    EXPECT_EQ(FarPtr(r.es, r.bx()), FarPtr(0x5678, 0x0020));
    EXPECT_EQ(m.vector(0x13), rom) << "the vector itself is the caller's business";

    Regs other;
    // AH=16h is not 13h, so the handler must leave before it touches a register.
    other.set_ax(0x1600);
    other.set_bx(0x4321);
    m.intr(0x2F, other);
    EXPECT_EQ(other.ax(), 0x1600);
    EXPECT_EQ(other.bx(), 0x4321);
}

}  // namespace
}  // namespace pcsim::dos
