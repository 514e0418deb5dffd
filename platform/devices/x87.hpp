#pragma once
// The x87 coprocessor on the host's long double with <cfenv>: an eight-register stack, the control
// word (rounding control bits 10-11, exception masks bits 0-5) and the status word's exception flags
// (IE 01h, DE 02h, ZE 04h, OE 08h, UE 10h, PE 20h, ES 80h). An unmasked exception is signalled at
// the next waiting instruction: while CR0.NE is clear as IRQ 13, through the error latch that a
// write to port F0h clears. Without a coprocessor ([coprocessor] x87 = false) stores write nothing
// and FNSTSW gives FFFFh.
//
// Faults ([faults] x87 = ...): "wrong_result" (FDIV's result is off by one), "no_irq13" (the error
// latch never drives IRQ 13), "irq13_always" (every waiting instruction raises IRQ 13).

#include <cstdint>

#include "platform/devices/x87_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

class Machine;

inline constexpr uint16_t kX87ControlReset = 0x037F;
inline constexpr uint16_t kX87NoCoprocessorStatus = 0xFFFF;
inline constexpr int kX87Irq = 13;

class X87 : public Device {
  public:
    X87(Machine& m, X87State* s);
    const char* name() const override { return "x87"; }
    void claim(Machine& m) override;
    void out8(uint16_t port, uint8_t v) override;  // F0h: clears the error latch
    uint8_t in8(uint16_t) override { return 0xFF; }
    void power_on() override;

    bool present() const { return present_; }

    // Instructions. Waiting ones first signal a pending unmasked exception.
    void fwait();
    void finit();  // FWAIT, FNINIT
    void fninit();
    void fldcw(uint16_t cw);
    uint16_t fnstcw() const { return present_ ? s_->control : kX87NoCoprocessorStatus; }
    uint16_t fnstsw() const;
    void fnclex();
    void fld(double v);
    void fld1();
    void fld_st(int i);  // pushes a copy of ST(i)
    // Stores ST(0) as a 64-bit real (false: nothing was written); fstp pops.
    bool fst(double* out);
    bool fstp(double* out);
    void fxch();
    // ST(1) = ST(1) op ST(0), then pop.
    void faddp();
    void fsubp();
    void fmulp();
    void fdivp();
    void fsub_st0_st1();  // ST(0) = ST(0) - ST(1)
    void fsqrt();
    void fprem();  // ST(0) = ST(0) rem ST(1), the quotient truncated
    void frndint();
    void fabs();
    void fchs();
    void fscale();  // ST(0) = ST(0) x 2^trunc(ST(1))
    void fyl2x();   // ST(1) = ST(1) x log2(ST(0)), then pop
    void f2xm1();   // ST(0) = 2^ST(0) - 1

  private:
    long double get(int i) const;
    void set(int i, long double v);
    void push(long double v);
    void pop();
    template <class Op>
    void compute(int dest, Op op);
    void raise(uint16_t flags);

    Machine& m_;
    X87State* s_;
    IrqLine irq_;
    bool present_ = false;
    bool wrong_result_ = false, no_irq_ = false, irq_always_ = false;
};

}  // namespace pcsim
