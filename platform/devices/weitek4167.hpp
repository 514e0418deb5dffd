#pragma once
// The Weitek 4167 numeric coprocessor: a 64 KB memory window at C0000000h in which the address of an
// access selects the operation and its registers. Accesses reach the model whole (a misaligned
// dword is never split).
//
//   offset bit 15       P: double precision (a double is the pair D, D+1, high word in D)
//   offset bits 14-10   the opcode
//   offset bits 6-2     D, the destination register
//   offset bits 9-7, 1-0  S = bits 9-7 x 4 + bits 1-0, the source register
//
// Opcodes, result into D: 01h (a dword write) the data; 00h D + S; 02h, 06h, 0Eh D x S; 05h S / D;
// 0Ah, 0Bh S; 15h D - S; 0Fh int32(S); 07h float(int32 S); 11h (P = 0) the double of single S;
// 10h (P = 0) the single of double S; 12h r2 + D x S into r2 (S single); 08h, 09h, 0Ch, 0Dh compare
// S with D (no result). 03h (a dword read) returns D; 10h with P (C000h) takes a control word; 11h
// with P (C400h) reads the status: bit 15 clear, from the last compare bit 24 S < D, bit 30 S = D,
// bits 24, 26 and 30 unordered. A byte write performs its operation, its data unused. IEEE
// arithmetic, rounding to nearest; 32 registers of 32 bits, zero at power-on.
//
// Profile: [coprocessor] weitek = true. Faults: [faults] weitek = "stuck_bit" (bit 0 of register 5
// reads 1), "add" (sums one unit in the last place high), "compare" (less and greater swapped),
// "multiply", "divide", "accumulate" (each one unit in the last place high).

#include <cstdint>

#include "platform/devices/weitek_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/memory.hpp"

namespace pcsim {

class Machine;

namespace weitek {
inline constexpr uint32_t kWindow = 0xC0000000, kWindowSize = 0x10000;
inline constexpr uint8_t kOpAdd = 0x00, kOpLoad = 0x01, kOpMul = 0x02, kOpStore = 0x03, kOpDivide = 0x05,
                         kOpMul6 = 0x06, kOpFloat = 0x07, kOpCompare8 = 0x08, kOpCompare9 = 0x09,
                         kOpMove = 0x0A, kOpMoveB = 0x0B, kOpCompareC = 0x0C, kOpCompareD = 0x0D,
                         kOpMulE = 0x0E, kOpInt = 0x0F, kOpToSingle = 0x10, kOpToDouble = 0x11,
                         kOpAccumulate = 0x12, kOpSubtract = 0x15;
inline constexpr uint32_t kStatusLess = 1u << 24, kStatusUnordered = 1u << 26, kStatusEqual = 1u << 30;
}  // namespace weitek

class Weitek4167 : public Device, public MmioHandler {
  public:
    Weitek4167(Machine& m, WeitekState* s);
    const char* name() const override { return "Weitek 4167"; }
    void claim(Machine& m) override;
    void power_on() override;

    uint8_t mmio_read(uint32_t phys) override;
    void mmio_write(uint32_t phys, uint8_t value) override;
    uint32_t mmio_read32(uint32_t phys) override;
    void mmio_write32(uint32_t phys, uint32_t value) override;

  private:
    enum class Fault : uint8_t { none, stuck_bit, add, compare, multiply, divide, accumulate };
    uint32_t reg(int r) const;
    double operand(int r, bool dbl) const;
    void put(int r, double v, bool dbl);
    void operate(uint16_t offset, uint32_t data, bool has_data);
    uint32_t read(uint16_t offset);

    WeitekState* s_;
    Fault fault_ = Fault::none;
};

}  // namespace pcsim
