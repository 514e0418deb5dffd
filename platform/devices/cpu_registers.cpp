/*
 * Models how a few 80386 instructions change registers and flags, with one register bit optionally
 * stuck. The constructor reads the fault from the profile and gives FLAGS its first value. After
 * that each instruction works out a full 32-bit value from get and stores it through set, the one
 * place that enforces segment width, the fixed flag bit and the stuck bit. An instruction that
 * wrote regs_ itself would escape the fault.
 */
#include "platform/devices/cpu_registers.hpp"

#include <strings.h>

#include <bit>
#include <string>

#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

constexpr uint32_t kCF = 0x01, kPF = 0x04, kAF = 0x10, kZF = 0x40, kSF = 0x80, kOF = 0x800;
constexpr uint32_t kSahfMask = kSF | kZF | kAF | kPF | kCF;
constexpr uint32_t kFlagsFixed = 0x02;

struct RegName {
    const char* name;
    CpuReg reg;
    int bits;
};
constexpr RegName kNames[] = {
    {"EAX", CpuReg::eax, 32},     {"EBX", CpuReg::ebx, 32}, {"ECX", CpuReg::ecx, 32},
    {"EDX", CpuReg::edx, 32},     {"ESI", CpuReg::esi, 32}, {"EDI", CpuReg::edi, 32},
    {"EBP", CpuReg::ebp, 32},     {"AX", CpuReg::eax, 16},  {"BX", CpuReg::ebx, 16},
    {"CX", CpuReg::ecx, 16},      {"DX", CpuReg::edx, 16},  {"SI", CpuReg::esi, 16},
    {"DI", CpuReg::edi, 16},      {"BP", CpuReg::ebp, 16},  {"DS", CpuReg::ds, 16},
    {"ES", CpuReg::es, 16},       {"FS", CpuReg::fs, 16},   {"GS", CpuReg::gs, 16},
    {"FLAGS", CpuReg::flags, 32},
};

bool segment(CpuReg r) {
    return r == CpuReg::ds || r == CpuReg::es || r == CpuReg::fs || r == CpuReg::gs;
}

}  // namespace

CpuRegisters::CpuRegisters(const Profile& p) {
    const ProfileTable& root = p.root();
    std::optional<ProfileTable> t = root.table("faults.cpu_stuck");
    if (!t) {
        if (root.has("faults.cpu_stuck"))
            root.fail("faults.cpu_stuck", "expected { register = \"BX\", bit = 3, value = 1 }");
        // Without a fault stuck_reg_ stays at count, which matches no register, so set never
        // applies stuck_.
        regs_[int(CpuReg::flags)] = kFlagsFixed;
        return;
    }
    std::string name = t->get_string("register", "");
    int bits = 0;
    for (const RegName& n : kNames) {
        if (strcasecmp(n.name, name.c_str()) == 0) {
            stuck_reg_ = n.reg;
            bits = n.bits;
        }
    }
    if (!bits) t->fail("register", "expected FLAGS, EAX-EDI, AX-DI, DS, ES, FS or GS, not \"" + name + "\"");
    // The name chosen limits the bit: BX passes 15 and EBX 31, though both select the same
    // register.
    stuck_ = StuckBit::read(root, "faults.cpu_stuck", bits - 1, {"register"});
    set(CpuReg::flags, kFlagsFixed);
}

void CpuRegisters::set(CpuReg r, uint32_t v) {
    if (segment(r)) v &= 0xFFFF;
    // The fixed bit goes in before the stuck bit, so a fault on bit 1 of FLAGS can still hold it
    // at 0.
    if (r == CpuReg::flags) v |= kFlagsFixed;
    regs_[int(r)] = r == stuck_reg_ ? stuck_.apply(v) : v;
}

void CpuRegisters::mov(CpuReg dst, CpuReg src, int bits) {
    uint32_t v = get(src);
    // A 16-bit move keeps the upper half of dst: EAX 12345678h taking BX ABCDh becomes 1234ABCDh.
    // A segment register on either side forces this even when bits is 32.
    if (bits == 16 || segment(dst) || segment(src)) v = (get(dst) & 0xFFFF0000u) | (v & 0xFFFF);
    if (segment(dst)) v &= 0xFFFF;
    set(dst, v);
}

void CpuRegisters::sahf() {
    uint32_t ah = (get(CpuReg::eax) >> 8) & 0xFF;
    set(CpuReg::flags, (get(CpuReg::flags) & ~kSahfMask) | (ah & kSahfMask));
}

void CpuRegisters::lahf() {
    uint32_t low = (get(CpuReg::flags) & kSahfMask) | kFlagsFixed;
    set(CpuReg::eax, (get(CpuReg::eax) & 0xFFFF00FFu) | (low << 8));
}

void CpuRegisters::shl_al1() {
    uint32_t al = get(CpuReg::eax) & 0xFF;
    uint32_t r = (al << 1) & 0xFF;
    // AF ends up clear; the others are set again from the result. AL 40h gives 80h with SF and OF;
    // AL 80h gives 0 with CF, OF, ZF and PF.
    uint32_t f = get(CpuReg::flags) & ~(kCF | kPF | kAF | kZF | kSF | kOF);
    if (al & 0x80) f |= kCF;
    if (((r >> 7) & 1) != ((al >> 7) & 1)) f |= kOF;  // OF = the result's top bit XOR CF
    if (r & 0x80) f |= kSF;
    if (r == 0) f |= kZF;
    if (std::popcount(r) % 2 == 0) f |= kPF;
    set(CpuReg::eax, (get(CpuReg::eax) & 0xFFFFFF00u) | r);
    set(CpuReg::flags, f);
}

}  // namespace pcsim
