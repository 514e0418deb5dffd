// CPR: the math coprocessor's arithmetic, by a table of operations, and its interrupt.

#include <cstring>

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/devices/processor.hpp"
#include "platform/devices/x87.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"

namespace {

// The order must match kJump in man_x87_op.
enum : uint8_t { kAdd, kSub, kMul, kDiv, kSqrt, kPrem, kRound, kAbs, kScale, kChs };

// One record of the arithmetic table: 27 bytes as stored.
struct [[gnu::packed]] ArithRow {
    // Operations with one operand work on b alone; a is 0 in their rows. The flags are the
    // expected low six status bits: 01h invalid, 04h zero divide, 20h inexact.
    double a, b, result;
    uint8_t op, rounding, flags;
};
static_assert(sizeof(ArithRow) == 27);

constexpr ArithRow kRows[29] = {
    {1, 1, 2, kAdd, 0, 0x00},
    {-5, 2, -3, kAdd, 0, 0x00},
    {5, 0, 5, kAdd, 0, 0x00},
    {5, -5, 0, kAdd, 0, 0x00},
    {5, 4, 1, kSub, 0, 0x00},
    {5, -4, -20, kMul, 0, 0x00},
    {-100, 10, -10, kDiv, 0, 0x00},
    {5, 0, 0, kDiv, 0, 0x04},
    {0, 302875094536249.0, 17403307, kSqrt, 0, 0x00},
    {0, -1, 0, kSqrt, 0, 0x01},
    {6789, 12345, 5556, kPrem, 0, 0x00},
    {0, 1.49, 1, kRound, 0, 0x20},
    {0, 1.5, 2, kRound, 0, 0x20},
    {0, 2.5, 2, kRound, 0, 0x20},
    {0, 1.01, 2, kRound, 2, 0x20},
    {0, 1.99, 1, kRound, 1, 0x20},
    {0, 1.99, 1, kRound, 3, 0x20},
    {0, -1.49, -1, kRound, 0, 0x20},
    {0, -1.5, -2, kRound, 0, 0x20},
    {0, -2.5, -2, kRound, 0, 0x20},
    {0, -1.01, -1, kRound, 2, 0x20},
    {0, -1.99, -2, kRound, 1, 0x20},
    {0, -1.99, -1, kRound, 3, 0x20},
    {0, 1, 1, kAbs, 0, 0x00},
    {0, -1, 1, kAbs, 0, 0x00},
    {3, 100, 800, kScale, 0, 0x00},
    {-3, 100, 12.5, kScale, 0, 0x00},
    {0, -1, 1, kChs, 0, 0x00},
    {0, 1, -1, kChs, 0, 0x00},
};

constexpr uint16_t kRoundingBits = 0x0C00;

// Loading a and then b leaves a in ST1 and b in ST0. Subtraction and division thus give a - b and
// a / b, but the remainder is b by a: 12345 mod 6789 = 5556. Scaling gives b x 2^a, so 3 and 100
// make 800.
void man_x87_op(uint8_t op, uint8_t rounding, double a, double b, double* result, uint8_t* flags) {
    pcsim::X87& f = pcsim::cpu::fpu();
    f.fwait();
    f.finit();
    // The rounding mode goes into bits 10 and 11 of the control word; FINIT has masked the
    // exceptions, so they only leave their flags.
    f.fldcw(uint16_t((f.fnstcw() & ~kRoundingBits) | (uint16_t(rounding & 3) << 10)));
    f.fld(a);
    f.fld(b);
    using Instruction = void (pcsim::X87::*)();
    static constexpr Instruction kJump[10] = {
        &pcsim::X87::faddp, &pcsim::X87::fsubp,   &pcsim::X87::fmulp, &pcsim::X87::fdivp,  &pcsim::X87::fsqrt,
        &pcsim::X87::fprem, &pcsim::X87::frndint, &pcsim::X87::fabs,  &pcsim::X87::fscale, &pcsim::X87::fchs,
    };
    (f.*kJump[op % 10])();
    f.fstp(result);
    *flags = uint8_t(f.fnstsw() & 0x3F);
}

// Computes a^b as 2^(b x log2(a)). F2XM1 takes only exponents from -1 to 1, so the integer part is
// split off and applied by FSCALE. For 13^13 the exponent is about 48.106: 2^0.106 scaled by 2^48.
void man_x87_pow(double a, double b, double* result) {
    pcsim::X87& f = pcsim::cpu::fpu();
    f.fwait();
    f.finit();
    f.fld(b);
    f.fld(a);
    f.fyl2x();  // b x log2(a)
    f.fld_st(0);
    uint16_t cw = f.fnstcw();
    f.fldcw(uint16_t(cw | kRoundingBits));
    f.frndint();  // the integer part, toward zero
    f.fldcw(cw);
    f.fxch();
    f.fsub_st0_st1();  // the fraction
    f.f2xm1();
    f.fld1();
    f.faddp();
    f.fscale();
    f.fst(result);
}

pcsim::FarPtr& kept_int75() {
    static pcsim::FarPtr v;
    return v;
}

// The stub is made once and reads kept_int75 when the interrupt comes, so that must be set before
// the vector is changed. Clearing the exception comes before the kept handler runs.
pcsim::FarPtr irq13_isr() {
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
            uint32_t flags = pcsim::pushf();
            pcsim::cpu::fpu().fnclex();
            man_state().irq13_flag = 1;
            pcsim::popf(flags);
            pcsim::machine().call_far(kept_int75(), r);
        });
    }
    return stub;
}

int man_x87_irq13(double a, double b) {
    pcsim::X87& f = pcsim::cpu::fpu();
    // Bit 5 of the second controller's mask is IRQ 13.
    man_mask_clear(0xA1, 0x20);
    // With the numeric error bit clear, the coprocessor reports through IRQ 13 instead of
    // exception 16; with the emulation bit clear, its instructions execute instead of trapping.
    pcsim::cpu::set_cr0(pcsim::cpu::cr0() & ~(pcsim::kCr0NumericError | pcsim::kCr0EmulateCoprocessor));
    f.finit();
    kept_int75() = pcsim::doscall::get_vector(0x75);
    pcsim::cli();
    pcsim::doscall::set_vector(0x75, irq13_isr());
    pcsim::sti();
    // Unmasks the zero-divide exception alone, so 1 / 0 raises the interrupt and 1 / 1 does not.
    f.fldcw(uint16_t(f.fnstcw() & ~0x0004));
    f.fld(a);
    f.fld(b);
    man_state().irq13_flag = 0;
    f.fdivp();
    // A pending exception is signalled at the next waiting coprocessor instruction, which these
    // supply.
    f.fld1();
    f.fld1();
    f.faddp();
    // Gives the interrupt time to arrive; the loop runs on even after the flag is set, unless the
    // toggle stops.
    for (int i = 0; i < 15000; ++i) {
        if (!man_refresh_wait_while(true) || !man_refresh_wait_while(false)) break;
    }
    f.fnclex();
    pcsim::doscall::set_vector(0x75, kept_int75());
    return man_state().irq13_flag;
}

}  // namespace

// The three stages give errors 30, 31 and 32; each runs only if those before it passed.
int man_cpr() {
    break_disable();
    int error = 0;
    double power = 0;
    man_x87_pow(13, 13, &power);
    // 13^13 is below 2^53, so a double holds it exactly and the comparison needs no tolerance.
    if (power != 302875106592253.0) error = 30;
    if (!error) {
        bool ok = true;
        for (const ArithRow& row : kRows) {
            double result = 0;
            uint8_t flags = 0;
            man_x87_op(row.op, row.rounding, row.a, row.b, &result, &flags);
            // 5 / 0 and the root of -1 have no ordinary result, so those rows are judged by their
            // flags alone.
            bool compare_result = row.flags == 0x00 || row.flags == 0x20;
            if ((compare_result && result != row.result) || flags != row.flags) ok = false;
        }
        if (!ok) error = 31;
    }
    if (!error) {
        // The last run checks that the interrupt of 1 / 0 does not linger. The call stands before
        // && ok so that it is made even after a failure.
        bool ok = man_x87_irq13(1, 1) == 0;
        ok = man_x87_irq13(1, 0) == 1 && ok;
        ok = man_x87_irq13(1, 1) == 0 && ok;
        if (!ok) error = 32;
    }
    break_enable();
    if (!error) return kTmSubtestPassed;
    int msg = error == 30 ? kMsgCprFunctional : error == 31 ? kMsgCprMath : kMsgCprInterrupt;
    man_report(error, man_msg(msg));
    return kTmSubtestFailed;
}
