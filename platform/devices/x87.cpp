/*
 * Emulates a stack-based floating-point coprocessor with the host's long double arithmetic. A
 * typical instruction first calls fwait(), which signals an exception left by an earlier one, then
 * reads its operands relative to the stack top, and hands the operation to compute(), which stores
 * the result and records the exception flags. An unmasked exception therefore reaches the guest at
 * a later waiting instruction. Registers, top, status and error latch are kept in the X87State
 * passed in; a write to the claimed port clears the latch and lowers the interrupt line.
 */
#include "platform/devices/x87.hpp"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint16_t kIE = 0x01, kZE = 0x04, kOE = 0x08, kUE = 0x10, kPE = 0x20, kES = 0x80;
constexpr uint16_t kExceptionMask = 0x3F;
constexpr uint32_t kCr0NumericError = 1u << 5;

// The reset control word 037Fh has 0 in bits 10-11 and so selects rounding to nearest.
int host_rounding(uint16_t control) {
    switch ((control >> 10) & 3) {
        case 1:
            return FE_DOWNWARD;
        case 2:
            return FE_UPWARD;
        case 3:
            return FE_TOWARDZERO;
        default:
            return FE_TONEAREST;
    }
}

// The standard host flags have no denormal-operand condition, so DE is not produced here.
uint16_t x87_flags(int host) {
    uint16_t f = 0;
    if (host & FE_INVALID) f |= kIE;
    if (host & FE_DIVBYZERO) f |= kZE;
    if (host & FE_OVERFLOW) f |= kOE;
    if (host & FE_UNDERFLOW) f |= kUE;
    if (host & FE_INEXACT) f |= kPE;
    return f;
}

}  // namespace

X87::X87(Machine& m, X87State* s) : m_(m), s_(s) {
    const ProfileTable& root = m.profile().root();
    // The weitek key is accepted here as well because both coprocessors are configured in the same
    // table.
    if (std::optional<ProfileTable> t = root.table("coprocessor")) t->check_keys({"x87", "weitek"});
    present_ = root.get_bool("coprocessor.x87", false);
    std::string fault = root.get_string("faults.x87", "");
    if (fault == "wrong_result") {
        wrong_result_ = true;
    } else if (fault == "no_irq13") {
        no_irq_ = true;
    } else if (fault == "irq13_always") {
        irq_always_ = true;
    } else if (!fault.empty()) {
        root.fail("faults.x87",
                  "expected \"wrong_result\", \"no_irq13\" or \"irq13_always\", not \"" + fault + "\"");
    }
}

void X87::claim(Machine& m) {
    // Without the coprocessor neither the port nor the interrupt is claimed.
    if (!present_) return;
    m.bus().claim(0xF0, 0xF0, this);
    irq_ = m.claim_irq(kX87Irq, *this);
}

void X87::power_on() {
    std::memset(s_, 0, sizeof *s_);
    s_->control = kX87ControlReset;
    // Each set bit marks an empty physical register, so the stack starts with all eight empty.
    s_->tag_empty = 0xFF;
    irq_.set(false);
}

void X87::out8(uint16_t, uint8_t) {
    s_->error_latch = 0;
    irq_.set(false);
}

long double X87::get(int i) const {
    long double v;
    // st is a byte array in a packed struct, with no alignment guarantee for a long double, hence
    // the memcpy. ST(i) wraps around the eight registers: with top = 6, ST(3) is physical register
    // 1.
    std::memcpy(&v, s_->st[(s_->top + i) & 7], sizeof v);
    return v;
}

void X87::set(int i, long double v) {
    int phys = (s_->top + i) & 7;
    std::memcpy(s_->st[phys], &v, sizeof v);
    // Tags belong to physical registers, not stack positions, so they stay valid when top moves.
    s_->tag_empty &= uint8_t(~(1 << phys));
}

void X87::push(long double v) {
    // The stack grows downward, from 0 to 7 on wrapping. top must move before set(), which writes
    // relative to it.
    s_->top = uint8_t((s_->top - 1) & 7);
    set(0, v);
}

void X87::pop() {
    // The old top is marked empty before top moves on; the value itself stays in the register.
    s_->tag_empty |= uint8_t(1 << s_->top);
    s_->top = uint8_t((s_->top + 1) & 7);
}

void X87::raise(uint16_t flags) {
    s_->status |= flags;
    // ES is set when a raised flag's mask bit is clear. With control 037Fh all six are masked;
    // with 037Bh a ZE of 04h sets ES. Flags accumulate until fnclex(), fninit() or power_on()
    // clears them.
    if (flags & ~s_->control & kExceptionMask) s_->status |= kES;
}

// Runs `op` in the host's floating point with the control word's rounding and takes its flags.
template <class Op>
void X87::compute(int dest, Op op) {
    int saved = std::fegetround();
    std::fesetround(host_rounding(s_->control));
    // Flags left by earlier host arithmetic would otherwise be charged to this instruction.
    std::feclearexcept(FE_ALL_EXCEPT);
    // The volatile result makes the value be stored between clearing and testing the flags.
    volatile long double r = op();
    int host = std::fetestexcept(FE_ALL_EXCEPT);
    // The rounding mode belongs to the whole host thread, so it must be put back; the Weitek
    // model's nearbyint, for one, depends on it.
    std::fesetround(saved);
    set(dest, r);
    raise(x87_flags(host));
}

void X87::fwait() {
    if (!present_) return;
    // The latch limits a pending exception to one signal until the guest writes the port. The
    // always-on fault bypasses that limit.
    bool signal = irq_always_ || ((s_->status & kES) && !s_->error_latch);
    if (!signal || no_irq_) return;
    s_->error_latch = 1;
    if (!(m_.core().cpu.cr0 & kCr0NumericError)) {
        // Dropping the line first gives a fresh rising edge even if it was still high.
        irq_.set(false);
        irq_.set(true);
    }
}

void X87::finit() {
    // The pending exception must be signalled first, because fninit() clears the status that
    // records it.
    fwait();
    fninit();
}

// Register contents, the error latch and the interrupt line are left alone, unlike in power_on().
void X87::fninit() {
    if (!present_) return;
    s_->control = kX87ControlReset;
    s_->status = 0;
    s_->top = 0;
    s_->tag_empty = 0xFF;
}

void X87::fldcw(uint16_t cw) {
    fwait();
    if (present_) s_->control = cw;
}

uint16_t X87::fnstsw() const {
    if (!present_) return kX87NoCoprocessorStatus;
    // top is kept apart from the status and merged in on reading: top = 6 contributes 3000h.
    return uint16_t((s_->status & ~0x3800) | (s_->top << 11));
}

void X87::fnclex() {
    // The error latch is not cleared here, so further signals still wait for the port write.
    if (present_) s_->status &= uint16_t(~(kExceptionMask | kES | 0x8000));
}

void X87::fld(double v) {
    fwait();
    if (present_) push(v);
}

void X87::fld1() {
    fld(1.0);
}

void X87::fld_st(int i) {
    fwait();
    // get(i) is evaluated before push() moves top, so i counts from the old top.
    if (present_) push(get(i));
}

bool X87::fst(double* out) {
    fwait();
    if (!present_) return false;
    long double v = get(0);
    int saved = std::fegetround();
    std::fesetround(host_rounding(s_->control));
    std::feclearexcept(FE_ALL_EXCEPT);
    // Narrowing to double is the step that can round, overflow or underflow, so it runs under the
    // guest's rounding mode with clean flags. Invalid is masked out of the flags that follow.
    volatile double d = double(v);
    uint16_t flags = x87_flags(std::fetestexcept(FE_ALL_EXCEPT) & ~FE_INVALID);
    std::fesetround(saved);
    raise(flags);
    *out = d;
    return true;
}

bool X87::fstp(double* out) {
    // Nothing is popped when the store did not take place.
    if (!fst(out)) return false;
    pop();
    return true;
}

void X87::fxch() {
    fwait();
    if (!present_) return;
    long double a = get(0), b = get(1);
    set(0, b);
    set(1, a);
}

void X87::faddp() {
    fwait();
    if (!present_) return;
    long double a = get(1), b = get(0);
    // The result goes to ST(1) while top is unchanged; the pop then makes it the new ST(0). The
    // other popping operations rely on the same order.
    compute(1, [=] { return a + b; });
    pop();
}

void X87::fsubp() {
    fwait();
    if (!present_) return;
    long double a = get(1), b = get(0);
    compute(1, [=] { return a - b; });
    pop();
}

void X87::fmulp() {
    fwait();
    if (!present_) return;
    long double a = get(1), b = get(0);
    compute(1, [=] { return a * b; });
    pop();
}

void X87::fdivp() {
    fwait();
    if (!present_) return;
    long double a = get(1), b = get(0);
    // With the fault on, 6 / 3 gives 3 instead of 2; the offset is added inside compute() and so
    // is rounded with the quotient.
    long double off = wrong_result_ ? 1.0L : 0.0L;
    compute(1, [=] { return a / b + off; });
    pop();
}

void X87::fsub_st0_st1() {
    fwait();
    if (!present_) return;
    long double a = get(0), b = get(1);
    compute(0, [=] { return a - b; });
}

void X87::fsqrt() {
    fwait();
    if (!present_) return;
    long double b = get(0);
    compute(0, [=] { return sqrtl(b); });
}

void X87::fprem() {
    fwait();
    if (!present_) return;
    long double b = get(0), a = get(1);
    // fmodl reduces fully in one call and keeps the dividend's sign: -7 rem 3 gives -1.
    compute(0, [=] { return fmodl(b, a); });
}

void X87::frndint() {
    fwait();
    if (!present_) return;
    long double b = get(0);
    // rintl obeys the rounding mode compute() has set: 2.5 becomes 2 to nearest and 3 when
    // rounding up.
    compute(0, [=] { return rintl(b); });
}

void X87::fabs() {
    fwait();
    // A sign change is exact, so this and fchs() bypass compute() and raise no flags.
    if (present_) set(0, fabsl(get(0)));
}

void X87::fchs() {
    fwait();
    if (present_) set(0, -get(0));
}

void X87::fscale() {
    fwait();
    if (!present_) return;
    long double b = get(0), a = get(1);
    // The exponent is cut toward zero: ST(0) = 3 and ST(1) = 2.9 give 3 x 4 = 12.
    compute(0, [=] { return scalbnl(b, int(truncl(a))); });
}

void X87::fyl2x() {
    fwait();
    if (!present_) return;
    long double x = get(0), y = get(1);
    // ST(0) = 8 and ST(1) = 3 give 3 x 3 = 9, which the pop leaves in ST(0).
    compute(1, [=] { return y * log2l(x); });
    pop();
}

void X87::f2xm1() {
    fwait();
    if (!present_) return;
    long double x = get(0);
    compute(0, [=] { return exp2l(x) - 1.0L; });
}

}  // namespace pcsim
