#pragma once
// A register file and flags as an 80386 keeps them, for the processor checks: 32-bit general
// registers with their 16-bit views, DS, ES, FS, GS, and the flags as SAHF, LAHF, PUSHF, POPF,
// SHL r8,1 and MOV leave them.
//
// Fault ([faults] cpu_stuck = { register = "BX", bit = 3, value = 1 }): that bit of the register
// (FLAGS, EAX-EDI or their 16-bit names, DS, ES, FS, GS) always holds the value.

#include <cstdint>

#include "platform/devices/stuck_bit.hpp"

namespace pcsim {

class Profile;

enum class CpuReg : uint8_t { eax, ebx, ecx, edx, esi, edi, ebp, ds, es, fs, gs, flags, count };

class CpuRegisters {
  public:
    explicit CpuRegisters(const Profile& p);

    uint32_t get(CpuReg r) const { return regs_[int(r)]; }
    void set(CpuReg r, uint32_t v);
    // MOV of the low `bits` (16 or 32) bits; a segment register takes 16.
    void mov(CpuReg dst, CpuReg src, int bits);
    void sahf();  // SF ZF AF PF CF from AH
    void lahf();  // AH from SF ZF AF PF CF (bit 1 set)
    uint32_t pushf() const { return get(CpuReg::flags); }
    void popf(uint32_t v) { set(CpuReg::flags, v); }
    void shl_al1();  // SHL AL,1

  private:
    uint32_t regs_[int(CpuReg::count)] = {};
    CpuReg stuck_reg_ = CpuReg::count;
    StuckBit stuck_;
};

}  // namespace pcsim
