// CPU and ROM: the processor's flags and register paths, the word sums of the two ROMs.

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/devices/processor.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"

namespace {

using pcsim::CpuReg;
using pcsim::CpuRegisters;

constexpr uint32_t kCF = 0x01, kPF = 0x04, kAF = 0x10, kZF = 0x40, kSF = 0x80, kOF = 0x800;

// SAHF with D5h sets CF ZF PF SF, LAHF brings AF back, SHL 40h,1 overflows; SAHF with 00h clears
// them all and SHL of 0 does not overflow.
bool flags_hold(CpuRegisters& r) {
    r.set(CpuReg::eax, 0xD500);
    r.sahf();
    uint32_t f = r.pushf();
    if ((f & (kCF | kZF | kPF | kSF)) != (kCF | kZF | kPF | kSF)) return false;
    // LAHF puts the flags in AH, hence the shift by 8 below.
    r.lahf();
    if (!((r.get(CpuReg::eax) >> 8) & kAF)) return false;
    // 40h shifted left becomes 80h; the sign bit changes, which sets the overflow flag.
    r.set(CpuReg::eax, 0x0040);
    r.shl_al1();
    if (!(r.pushf() & kOF)) return false;
    r.set(CpuReg::eax, 0x0000);
    r.sahf();
    if (r.pushf() & (kCF | kZF | kSF | kPF | kAF)) return false;
    r.shl_al1();
    return !(r.pushf() & kOF);
}

// The value is handed from register to register and only the last is compared, so a bit lost at
// any hop shows unless a later one hides it. A 16-bit chain compares the low words.
bool chain_holds(CpuRegisters& r, CpuReg first, std::initializer_list<CpuReg> chain, uint32_t v, int bits) {
    r.set(first, v);
    CpuReg from = first;
    for (CpuReg to : chain) {
        r.mov(to, from, bits);
        from = to;
    }
    uint32_t mask = bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    return (r.get(from) & mask) == (v & mask);
}

// 32768 words cover the whole 64 KB segment, the last at offset FFFEh. The sum wraps at 16 bits,
// and man_rom expects it to come out as zero.
uint16_t word_sum(uint16_t seg) {
    uint16_t sum = 0;
    for (uint32_t i = 0; i < 32768; ++i) sum = uint16_t(sum + pcsim::peekw({seg, uint16_t(i * 2)}));
    return sum;
}

}  // namespace

// 0 passed, 1 failed; interrupts stay disabled.
int man_cpu_test16() {
    pcsim::cli();
    CpuRegisters r = pcsim::cpu::registers();
    if (!flags_hold(r)) return 1;
    // All ones, then all zeros, so each of the 16 bits is carried in both states.
    for (uint32_t v : {0xFFFFu, 0x0000u}) {
        if (!chain_holds(r, CpuReg::eax,
                         {CpuReg::ds, CpuReg::ebx, CpuReg::es, CpuReg::ecx, CpuReg::edx, CpuReg::ebp,
                          CpuReg::esi, CpuReg::edi},
                         v, 16))
            return 1;
    }
    return 0;
}

int man_cpu_test32() {
    pcsim::cli();
    CpuRegisters r = pcsim::cpu::registers();
    if (!flags_hold(r)) return 1;
    // Segment registers hold 16 bits, so they get a chain of their own and stay out of the 32-bit
    // one below.
    if (!chain_holds(r, CpuReg::eax, {CpuReg::ds, CpuReg::es, CpuReg::fs, CpuReg::gs}, 0x1234, 16)) return 1;
    for (uint32_t v : {0x5555AAAAu, 0x00000000u}) {
        if (!chain_holds(r, CpuReg::eax,
                         {CpuReg::ebx, CpuReg::ecx, CpuReg::edx, CpuReg::ebp, CpuReg::esi, CpuReg::edi}, v,
                         32))
            return 1;
    }
    return 0;
}

// Error 1 is the 16-bit test and error 2 the 32-bit one, which runs only if the first passed.
int man_cpu() {
    int error = 0;
    if (man_cpu_test16() != 0) {
        error = 1;
    } else if (man_cpu_test32() != 0) {
        error = 2;
    }
    // Both tests return with interrupts off, so they are enabled here, ahead of the report and on
    // either outcome.
    pcsim::sti();
    if (!error) return kTmSubtestPassed;
    man_report(error, man_msg(kMsgCpuError));
    return kTmSubtestFailed;
}

// Segment F000h is summed first; if it fails, E000h is not looked at and only error 3 is reported.
int man_rom() {
    if (word_sum(0xF000) != 0) {
        man_report(3, man_msg(kMsgBiosRom));
        return kTmSubtestFailed;
    }
    if (word_sum(0xE000) != 0) {
        man_report(4, man_msg(kMsgAbios));
        return kTmSubtestFailed;
    }
    return kTmSubtestPassed;
}
