/*
 * Each general register is stored once, as a 32-bit value, and its 16-bit and 8-bit views are cut
 * out of it by cast, shift and mask, so a view can't go stale. Two macros generate the views
 * inside Regs and are undefined afterwards, so that includers don't inherit them. The flag methods
 * treat eflags the same way, with Flag values as masks.
 */
#pragma once
// The register set handed to interrupt handlers: 32-bit general registers, segment registers and flags.

#include <cstdint>

namespace pcsim {

enum Flag : uint32_t {
    kCF = 1u << 0,
    kPF = 1u << 2,
    kAF = 1u << 4,
    kZF = 1u << 6,
    kSF = 1u << 7,
    kTF = 1u << 8,
    kIF = 1u << 9,
    kDF = 1u << 10,
    kOF = 1u << 11,
};

// The argument is pasted into names, so a yields ax, al and ah over eax. Setters keep the bits
// outside their view: with eax 0x12345678, set_ah(0xAB) leaves 0x1234AB78.
#define PCSIM_REG_ACCESSORS(X)                                  \
    uint16_t X##x() const {                                     \
        return static_cast<uint16_t>(e##X##x);                  \
    }                                                           \
    void set_##X##x(uint16_t v) {                               \
        e##X##x = (e##X##x & 0xFFFF0000u) | v;                  \
    }                                                           \
    uint8_t X##l() const {                                      \
        return static_cast<uint8_t>(e##X##x);                   \
    }                                                           \
    void set_##X##l(uint8_t v) {                                \
        e##X##x = (e##X##x & 0xFFFFFF00u) | v;                  \
    }                                                           \
    uint8_t X##h() const {                                      \
        return static_cast<uint8_t>(e##X##x >> 8);              \
    }                                                           \
    void set_##X##h(uint8_t v) {                                \
        e##X##x = (e##X##x & 0xFFFF00FFu) | (uint32_t(v) << 8); \
    }

// For registers without byte halves; the upper 16 bits survive a write here too.
#define PCSIM_REG16_ACCESSORS(X)            \
    uint16_t X() const {                    \
        return static_cast<uint16_t>(e##X); \
    }                                       \
    void set_##X(uint16_t v) {              \
        e##X = (e##X & 0xFFFF0000u) | v;    \
    }

struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    uint32_t esi = 0, edi = 0, ebp = 0, esp = 0;
    uint16_t cs = 0, ds = 0, es = 0, ss = 0, fs = 0, gs = 0;
    // Bit 1 of the x86 flags register always reads as 1.
    uint32_t eflags = 0x0002;

    PCSIM_REG_ACCESSORS(a)
    PCSIM_REG_ACCESSORS(b)
    PCSIM_REG_ACCESSORS(c)
    PCSIM_REG_ACCESSORS(d)
    PCSIM_REG16_ACCESSORS(si)
    PCSIM_REG16_ACCESSORS(di)
    PCSIM_REG16_ACCESSORS(bp)
    PCSIM_REG16_ACCESSORS(sp)

    bool flag(Flag f) const { return (eflags & f) != 0; }
    void set_flag(Flag f, bool on) { eflags = on ? (eflags | f) : (eflags & ~uint32_t(f)); }
    bool cf() const { return flag(kCF); }
    void set_cf(bool on) { set_flag(kCF, on); }
    bool zf() const { return flag(kZF); }
    void set_zf(bool on) { set_flag(kZF, on); }
};

#undef PCSIM_REG_ACCESSORS
#undef PCSIM_REG16_ACCESSORS

}  // namespace pcsim
