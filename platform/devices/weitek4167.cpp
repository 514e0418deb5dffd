/*
 * Models a memory-mapped floating-point unit whose instructions are encoded in the address of the
 * access. Writes go through operate(), which decodes the offset, fetches operands from the
 * register file, computes in host arithmetic and stores the result; reads go through read() and
 * change no state. Registers, status and control word live in the WeitekState passed in, and
 * reg(), operand() and put() turn its 32-bit words into floats and doubles. A fault chosen once at
 * construction alters operand reads, results or comparisons along that path.
 */
#include "platform/devices/weitek4167.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/devices/named_fault.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace weitek;

Weitek4167::Weitek4167(Machine& m, WeitekState* s) : s_(s) {
    static constexpr std::pair<std::string_view, Fault> kFaults[] = {
        {"stuck_bit", Fault::stuck_bit}, {"add", Fault::add},       {"compare", Fault::compare},
        {"multiply", Fault::multiply},   {"divide", Fault::divide}, {"accumulate", Fault::accumulate}};
    // Without a configured fault the value falls back to none, which matches none of the later
    // fault tests.
    fault_ = named_fault(m.profile().root(), "weitek", kFaults, "a Weitek fault").value_or(Fault::none);
}

void Weitek4167::claim(Machine& m) {
    m.mem().map_mmio(kWindow, kWindowSize, this);
}

void Weitek4167::power_on() {
    *s_ = {};
}

// Register numbers wrap at 32, so the low half of a double in register 31 comes from register 0.
// The stuck bit is applied on reading and leaves the stored word alone: a 4 in register 5 reads as
// 5. Operands, moves and stores read through here so that the fault shows in all of them.
uint32_t Weitek4167::reg(int r) const {
    uint32_t v = s_->reg[r & 31];
    if (fault_ == Fault::stuck_bit && (r & 31) == 5) v |= 1;
    return v;
}

double Weitek4167::operand(int r, bool dbl) const {
    if (dbl) return std::bit_cast<double>(uint64_t(reg(r)) << 32 | reg(r + 1));
    return std::bit_cast<float>(reg(r));
}

// v arrives as a double in either precision; a single is narrowed here and fills one register,
// while a double fills two, high word first. put() must split a double the way operand() joins it.
void Weitek4167::put(int r, double v, bool dbl) {
    if (dbl) {
        uint64_t bits = std::bit_cast<uint64_t>(v);
        s_->reg[r & 31] = uint32_t(bits >> 32);
        s_->reg[(r + 1) & 31] = uint32_t(bits);
    } else {
        s_->reg[r & 31] = std::bit_cast<uint32_t>(float(v));
    }
}

namespace {

// One unit in the last place up, in the operation's precision.
double ulp_up(double v, bool dbl) {
    if (dbl) return std::nextafter(v, std::numeric_limits<double>::infinity());
    // The step is taken on the float value, since a step of one double unit would normally vanish
    // when the result is narrowed to single again.
    return std::nextafter(float(v), std::numeric_limits<float>::infinity());
}

// Rounds a result to the operation's precision.
double rounded(double v, bool dbl) {
    return dbl ? v : double(float(v));
}

}  // namespace

void Weitek4167::operate(uint16_t offset, uint32_t data, bool has_data) {
    const bool dbl = offset & 0x8000;
    const uint8_t op = (offset >> 10) & 0x1F;
    const int d = (offset >> 2) & 0x1F;
    // The source number is split across the offset. For example, offset 0889h decodes to opcode 2,
    // d = 2 and s = 1 x 4 + 1 = 5, so it multiplies register 2 by register 5 into register 2.
    const int s = ((offset >> 7) & 7) * 4 + (offset & 3);
    // The fault is applied before the final rounding, and just for the operation that names it;
    // other operations get their plain result.
    auto faulty = [&](double v, Fault f) { return rounded(fault_ == f ? ulp_up(v, dbl) : v, dbl); };
    switch (op) {
        case kOpLoad:
            // A byte write carries no usable data, so it must leave the register unchanged.
            if (has_data) s_->reg[d] = data;
            break;
        case kOpAdd:
            put(d,
                faulty(dbl ? operand(d, true) + operand(s, true)
                           : double(float(operand(d, false)) + float(operand(s, false))),
                       Fault::add),
                dbl);
            break;
        case kOpSubtract:
            // Subtraction has no fault of its own, so it calls rounded() directly. The destination
            // is the left operand: D = 10 and S = 4 give 6.
            put(d,
                rounded(dbl ? operand(d, true) - operand(s, true)
                            : double(float(operand(d, false)) - float(operand(s, false))),
                        dbl),
                dbl);
            break;
        case kOpMul:
        case kOpMul6:
        case kOpMulE:
            put(d,
                faulty(dbl ? operand(d, true) * operand(s, true)
                           : double(float(operand(d, false)) * float(operand(s, false))),
                       Fault::multiply),
                dbl);
            break;
        case kOpDivide:
            // The operand order is the reverse of subtraction: the destination register holds the
            // divisor, so D = 4 and S = 10 give 2.5.
            put(d,
                faulty(dbl ? operand(s, true) / operand(d, true)
                           : double(float(operand(s, false)) / float(operand(d, false))),
                       Fault::divide),
                dbl);
            break;
        case kOpMove:
        case kOpMoveB:
            // Moves copy raw words without a floating-point conversion, so NaN patterns and
            // integers pass through unaltered.
            s_->reg[d] = reg(s);
            if (dbl) s_->reg[(d + 1) & 31] = reg(s + 1);
            break;
        case kOpInt:
            // nearbyint follows the host's rounding mode, which by default sends ties to even: 2.5
            // becomes 2 and 3.5 becomes 4.
            s_->reg[d] = uint32_t(int32_t(std::nearbyint(operand(s, dbl))));
            break;
        case kOpFloat:
            // Each int32 fits a double exactly, so rounding happens only when put() narrows to
            // single: 16777217 is stored as 16777216.
            put(d, double(int32_t(reg(s))), dbl);
            break;
        case kOpToSingle:
            // With the precision bit set this opcode stores the control word and touches no
            // register.
            if (dbl)
                s_->control = data;
            else
                put(d, operand(s, true), false);
            break;
        case kOpToDouble:
            if (!dbl) put(d, operand(s, false), true);
            break;
        case kOpAccumulate: {
            // The source is a single even in the double form. The product is formed first and the
            // sum second, so the single form rounds twice rather than as one fused operation.
            double product = dbl ? operand(d, true) * float(operand(s, false))
                                 : double(float(operand(d, false)) * float(operand(s, false)));
            double sum = dbl ? operand(2, true) + product : double(float(operand(2, false)) + float(product));
            put(2, faulty(sum, Fault::accumulate), dbl);
            break;
        }
        case kOpCompare8:
        case kOpCompare9:
        case kOpCompareC:
        case kOpCompareD: {
            double a = operand(s, dbl), b = operand(d, dbl);
            bool less = a<b, greater = a> b;
            // Equal and unordered operands leave both flags false, so swapping them changes only
            // the less and greater outcomes.
            if (fault_ == Fault::compare) std::swap(less, greater);
            // NaN must be tested first, because both comparisons are false for it and it would
            // otherwise report equal. Each compare replaces the whole status; greater is the
            // outcome with no bit set.
            s_->status = std::isnan(a) || std::isnan(b) ? kStatusLess | kStatusUnordered | kStatusEqual
                         : less                         ? kStatusLess
                         : greater                      ? 0
                                                        : kStatusEqual;
            break;
        }
        default:
            break;
    }
}

// Bits 0-1 of the offset play no part in a read, which lets mmio_read() use them to pick a byte.
// Other opcodes read 0.
uint32_t Weitek4167::read(uint16_t offset) {
    const uint8_t op = (offset >> 10) & 0x1F;
    if (op == kOpStore) return reg((offset >> 2) & 0x1F);
    if (op == kOpToDouble && (offset & 0x8000)) return s_->status & ~0x8000u;
    return 0;
}

uint32_t Weitek4167::mmio_read32(uint32_t phys) {
    return read(uint16_t(phys - kWindow));
}

void Weitek4167::mmio_write32(uint32_t phys, uint32_t value) {
    operate(uint16_t(phys - kWindow), value, true);
}

uint8_t Weitek4167::mmio_read(uint32_t phys) {
    uint16_t off = uint16_t(phys - kWindow);
    // The full dword is read at the aligned offset and the addressed byte shifted down: an offset
    // ending in binary 10 returns bits 16-23.
    return uint8_t(read(uint16_t(off & ~3u)) >> (8 * (off & 3)));
}

void Weitek4167::mmio_write(uint32_t phys, uint8_t) {
    // The offset is passed on unaligned because its two low bits belong to the source register
    // number.
    operate(uint16_t(phys - kWindow), 0, false);
}

}  // namespace pcsim
