#pragma once
// The processor's protected mode as far as programs use it: CR0.PE, the descriptor-table registers
// (LGDT, LIDT, SIDT, SGDT with 6-byte pseudo-descriptors in memory), the six segment registers with
// their descriptor caches, accesses through a segment with a 32-bit offset checked against its
// limit, interrupts through IDT gates and exceptions through their gates.
//
// Code that ran in protected mode stays C++: it switches this state, reaches memory through the
// segment calls below and puts the state back. Without a far jump the cache of CS is not reloaded;
// in real mode a segment load changes only the base (limits set in protected mode stay).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/far_ptr.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {

class Machine;

inline constexpr uint32_t kCr0ProtectionEnable = 1u << 0;
inline constexpr uint32_t kCr0Paging = 1u << 31;

namespace descriptor {
// Access byte.
inline constexpr uint8_t kPresent = 0x80, kSegment = 0x10, kCode = 0x08, kReadWrite = 0x02;
// Byte 6: granularity (limit in 4 KB units) and the 32-bit default size.
inline constexpr uint8_t kGranular = 0x80, kBig = 0x40;
// Gate types (access byte of an IDT entry, present bit included).
inline constexpr uint8_t kInterruptGate386 = 0x8E, kTrapGate386 = 0x8F, kInterruptGate286 = 0x86,
                         kTrapGate286 = 0x87;
}  // namespace descriptor

// Exception vectors the segment model raises.
namespace exception {
inline constexpr uint8_t kNotPresent = 0x0B, kStackFault = 0x0C, kGeneralProtection = 0x0D;
}

// The real-mode descriptor caches of power-on: base 0, 64 KB limits.
void reset_segments(CpuState& cpu);
bool protected_mode(const CpuState& cpu);
// Writes CR0 (the bits other models act on are theirs); setting PG ends the program.
void write_cr0(Machine& m, uint32_t v);
// End of a program in protected mode: real mode and the power-on caches back. True when it was on.
bool leave_protected_mode(CpuState& cpu);

// Descriptor-table registers from and to a pseudo-descriptor (limit word, base dword) at `at`.
void load_gdtr(Machine& m, uint32_t at);
void load_idtr(Machine& m, uint32_t at);
void store_gdtr(Machine& m, uint32_t at);
void store_idtr(Machine& m, uint32_t at);

// MOV to a segment register: with PE set the descriptor is read from the GDT and checked
// (presence, type, table limit); a fault raises its exception. In real mode only the base changes.
void load_segment(Machine& m, Seg s, uint16_t selector);
// A far jump: loads CS (a code descriptor with PE set).
void far_jump(Machine& m, uint16_t selector);
const SegmentCache& segment(const Machine& m, Seg s);

// The linear address of `bytes` bytes at `offset` through a segment; past its limit (or through an
// unusable segment) raises the exception. Bit 20 is cleared while A20 is off.
uint32_t segment_address(Machine& m, Seg s, uint32_t offset, uint32_t bytes);
uint8_t seg_read8(Machine& m, Seg s, uint32_t offset);
uint16_t seg_read16(Machine& m, Seg s, uint32_t offset);
uint32_t seg_read32(Machine& m, Seg s, uint32_t offset);
void seg_write8(Machine& m, Seg s, uint32_t offset, uint8_t v);
void seg_write16(Machine& m, Seg s, uint32_t offset, uint16_t v);
void seg_write32(Machine& m, Seg s, uint32_t offset, uint32_t v);
// REP STOSD (descending with DF set), REPE SCASD and a march (each dword must read `expect` and is
// then written `write`, ascending or descending) over `count` dwords; the compare and the march
// return the dwords passed before the first that did not read as expected, or before the access
// that raised an NMI (the NMI is taken there and the operation stops), or `count`.
void seg_fill32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t value, bool down = false);
uint32_t seg_compare32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t value);
uint32_t seg_march32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t expect, uint32_t write,
                     bool down);
// REP MOVSD: `count` dwords from src:soffset to dst:doffset.
void seg_copy32(Machine& m, Seg dst, uint32_t doffset, Seg src, uint32_t soffset, uint32_t count);

// Where interrupt `vector` goes with PE set: the callback stub at the gate's selector base plus its
// offset. Empty (and `why` filled) without a usable gate.
std::optional<FarPtr> gate_target(Machine& m, uint8_t vector, std::string* why);
// An exception: through its gate with PE set; without a usable gate, or when its handler returns
// to the faulting access, the program ends with a diagnostic naming both.
[[noreturn]] void raise_exception(Machine& m, uint8_t vector, const std::string& what);

// The calls a program makes, on the machine it runs on.
namespace cpu {
inline void lgdt(FarPtr pseudo) {
    load_gdtr(machine(), machine().mem().linear(pseudo));
}
inline void lidt(FarPtr pseudo) {
    load_idtr(machine(), machine().mem().linear(pseudo));
}
inline void sgdt(FarPtr pseudo) {
    store_gdtr(machine(), machine().mem().linear(pseudo));
}
inline void sidt(FarPtr pseudo) {
    store_idtr(machine(), machine().mem().linear(pseudo));
}
inline void load_seg(Seg s, uint16_t selector) {
    load_segment(machine(), s, selector);
}
inline void jump_far(uint16_t selector) {
    far_jump(machine(), selector);
}
inline uint8_t read8(Seg s, uint32_t offset) {
    return seg_read8(machine(), s, offset);
}
inline uint16_t read16(Seg s, uint32_t offset) {
    return seg_read16(machine(), s, offset);
}
inline uint32_t read32(Seg s, uint32_t offset) {
    return seg_read32(machine(), s, offset);
}
inline void write8(Seg s, uint32_t offset, uint8_t v) {
    seg_write8(machine(), s, offset, v);
}
inline void write16(Seg s, uint32_t offset, uint16_t v) {
    seg_write16(machine(), s, offset, v);
}
inline void write32(Seg s, uint32_t offset, uint32_t v) {
    seg_write32(machine(), s, offset, v);
}
inline void fill32(Seg s, uint32_t offset, uint32_t count, uint32_t value, bool down = false) {
    seg_fill32(machine(), s, offset, count, value, down);
}
inline uint32_t compare32(Seg s, uint32_t offset, uint32_t count, uint32_t value) {
    return seg_compare32(machine(), s, offset, count, value);
}
inline uint32_t march32(Seg s, uint32_t offset, uint32_t count, uint32_t expect, uint32_t write, bool down) {
    return seg_march32(machine(), s, offset, count, expect, write, down);
}
inline void copy32(Seg dst, uint32_t doffset, Seg src, uint32_t soffset, uint32_t count) {
    seg_copy32(machine(), dst, doffset, src, soffset, count);
}
}  // namespace cpu

}  // namespace pcsim
