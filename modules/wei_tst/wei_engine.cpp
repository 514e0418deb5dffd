// The checks of the coprocessor: fixed sequences of loads, operations and stores through its
// window, compared with constants. Interrupt requests and NMI stay masked in protected mode.

#include "modules/wei_tst/wei_engine.hpp"

#include <initializer_list>

#include "platform/devices/processor.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/protected_mode.hpp"

namespace {

using pcsim::FarPtr;
using pcsim::Seg;
namespace cpu = pcsim::cpu;

// A selector here is also the byte offset of its descriptor in the table: 08h is entry 1, 20h
// entry 4. Entry 0 is the null descriptor.
constexpr uint16_t kSelCode = 0x08, kSelData = 0x10, kSelWindow = 0x18, kSelReal = 0x20;
// One block holds it all: five descriptors in bytes 0 to 39, the operand of LGDT at 40 and the
// saved IDTR at 48, 56 bytes together.
constexpr uint16_t kGdtBytes = 5 * 8, kPseudo = kGdtBytes, kRealIdtr = kPseudo + 8,
                   kTableBytes = kRealIdtr + 8;

// What the destructor puts back: both interrupt masks, and of port 92h bit 1 alone.
struct Saved {
    uint8_t mask1, mask2, a20;
};

// Protected mode for as long as the object lives: the constructor enters it with ES on the
// coprocessor's window, the destructor goes back to real mode. put, get and op work only in
// between.
class ProtectedWindow {
  public:
    ProtectedWindow() : block_(pcsim::doscall::paragraphs_for(kTableBytes)) {
        seg_ = block_.ok() ? block_.segment() : 0;
        // No protected-mode interrupt table is loaded, so no interrupt may arrive from here until
        // the destructor has left protected mode.
        pcsim::cli();
        saved_.mask2 = pcsim::inb(0xA1);
        saved_.mask1 = pcsim::inb(0x21);
        pcsim::outb(0xA1, 0xFF);
        pcsim::outb(0x21, 0xFF);
        // Bit 7 of the CMOS index port masks NMI; the read of port 71h completes the index write.
        pcsim::outb(0x70, 0x8D);
        pcsim::inb(0x71);
        cpu::sidt(FarPtr{seg_, kRealIdtr});
        uint32_t code = uint32_t(seg_) << 4;
        for (uint16_t i = 0; i < 8; ++i) pcsim::pokeb({seg_, i}, 0);
        descriptor(kSelCode, code, 0x9B);
        descriptor(kSelData, code, 0x93);
        // The window starts at physical C0000000h, out of reach of real-mode addressing; 16-bit
        // offsets cover its first 64 KB.
        descriptor(kSelWindow, 0xC0000000, 0x93);
        descriptor(kSelReal, 0, 0x93);
        uint8_t a = pcsim::inb(0x92);
        saved_.a20 = a & 0x02;
        pcsim::outb(0x92, uint8_t(a | 0x02));
        // The limit is the table's size less one: 39 for 40 bytes.
        pcsim::pokew({seg_, kPseudo}, kGdtBytes - 1);
        pcsim::machine().poke32({seg_, uint16_t(kPseudo + 2)}, code);
        cpu::lgdt(FarPtr{seg_, kPseudo});
        // Paging goes off along with the switch, so the descriptors' linear bases are physical
        // addresses.
        pcsim::cpu::set_cr0((pcsim::cpu::cr0() | pcsim::kCr0ProtectionEnable) & ~pcsim::kCr0Paging);
        // CS still holds a real-mode segment after the switch; the far jump loads it with the code
        // selector.
        cpu::jump_far(kSelCode);
        cpu::load_seg(Seg::ds, kSelData);
        cpu::load_seg(Seg::es, kSelWindow);
    }
    ProtectedWindow(const ProtectedWindow&) = delete;
    ProtectedWindow& operator=(const ProtectedWindow&) = delete;
    // Undoes the constructor. The segment registers must be reloaded while protection is still on,
    // and CS right after it goes off.
    ~ProtectedWindow() {
        pcsim::cli();
        pcsim::outb(0x70, 0x8D);
        pcsim::inb(0x71);
        uint8_t a = pcsim::inb(0x92);
        pcsim::outb(0x92, uint8_t((a & ~0x02) | saved_.a20));
        // The processor keeps a segment's limit when it leaves protected mode, so each register
        // first takes a descriptor with the 64 KB limit that real mode expects.
        for (Seg s : {Seg::ds, Seg::es, Seg::fs, Seg::gs}) cpu::load_seg(s, kSelReal);
        cpu::lidt(FarPtr{seg_, kRealIdtr});
        pcsim::cpu::set_cr0(pcsim::cpu::cr0() & ~(pcsim::kCr0ProtectionEnable | pcsim::kCr0Paging));
        cpu::jump_far(seg_);
        for (Seg s : {Seg::ds, Seg::es, Seg::fs, Seg::gs}) cpu::load_seg(s, seg_);
        // The same index without bit 7 lets NMI through again.
        pcsim::outb(0x70, 0x0D);
        pcsim::inb(0x71);
        // Both masks are still FFh here, so hardware requests wait for the two writes below.
        pcsim::sti();
        pcsim::outb(0xA1, saved_.mask2);
        pcsim::outb(0x21, saved_.mask1);
    }

  private:
    // Writes a descriptor with limit FFFFh in bytes. The base is split: bits 0-23 go to bytes 2-4,
    // bits 24-31 to byte 7, so C0000000h leaves C0h in byte 7 and zeros in the others.
    void descriptor(uint16_t sel, uint32_t base, uint8_t access) {
        FarPtr d{seg_, sel};
        pcsim::pokew(d, 0xFFFF);
        pcsim::pokew(d + 2, uint16_t(base));
        pcsim::pokeb(d + 4, uint8_t(base >> 16));
        pcsim::pokeb(d + 5, access);
        pcsim::pokeb(d + 6, 0);
        pcsim::pokeb(d + 7, uint8_t(base >> 24));
    }
    // Released after the destructor's body has run, when the descriptor table in it is no longer
    // in use.
    pcsim::doscall::MemoryBlock block_;
    uint16_t seg_ = 0;
    Saved saved_{};
};

void put(uint16_t offset, uint32_t v) {
    cpu::write32(Seg::es, offset, v);
}
uint32_t get(uint16_t offset) {
    return cpu::read32(Seg::es, offset);
}
// The offset alone tells which operation is meant; the byte written is 0 each time.
void op(uint16_t offset) {
    cpu::write8(Seg::es, offset, 0);
}
void ops(std::initializer_list<uint16_t> offsets) {
    for (uint16_t o : offsets) op(o);
}
// Writes to consecutive doublewords: four values from 8408h go to 8408h, 840Ch, 8410h and 8414h.
void load(uint16_t first, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
        put(first, v);
        first = uint16_t(first + 4);
    }
}
// Stops at the first difference, so the remaining offsets are then not read.
bool reads(uint16_t first, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
        if (get(first) != v) return false;
        first = uint16_t(first + 4);
    }
    return true;
}

// Puts the coprocessor in a known state. Bit 15 of the value read at C400h decides between the two
// forms of the setup, and the four writes at the end are common to both.
void wei_init() {
    put(0xC000, 0xB8000000);
    if (!(get(0xC400) & 0x8000)) {
        put(0xC000, 0x16000000);
    } else {
        put(0xC000, 0x56000000);
        put(0xC000, 0x98000000);
    }
    for (uint32_t v : {0x64000000u, 0xA0000000u, 0x30000000u, 0x03FF0000u}) put(0xC000, v);
}

// The compare operations, each followed by the status's high byte under 45h.
bool compares(std::initializer_list<std::pair<uint16_t, uint8_t>> steps) {
    for (auto [offset, expected] : steps) {
        op(offset);
        // The status must be read before the next operation is started; bits outside 45h are
        // ignored.
        if (((get(0xC400) >> 24) & 0x45) != expected) return false;
    }
    return true;
}

bool controller_checks() {
    // A single 1 bit per register, read back at once: register 31 is written at 47Ch and read at
    // C7Ch.
    for (int r = 0; r < 32; ++r) {
        uint16_t o = uint16_t(4 * r);
        put(uint16_t(0x400 + o), 1u << r);
        if (get(uint16_t(0xC00 + o)) != 1u << r) return false;
    }
    for (int r = 0; r < 32; ++r) put(uint16_t(0x400 + 4 * r), 0x01010101u * uint32_t(r + 1));
    // AAAAAAAAh rotated left by r, so r = 1 gives 55555555h. The & 31 keeps the right shift at 0
    // for r = 0, where a shift by 32 would be undefined.
    for (int r = 0; r < 32; ++r)
        put(uint16_t(0x400 + 4 * r), uint32_t(0xAAAAAAAAu << r | 0xAAAAAAAAu >> ((32 - r) & 31)));
    for (int r = 0; r < 32; ++r) put(uint16_t(0x400 + 4 * r), 0x01010101u * uint32_t(r + 1));
    // Reading after all 32 writes shows a register that another one's write has changed; register
    // 31 must hold 20202020h.
    for (int r = 0; r < 32; ++r)
        if (get(uint16_t(0xC00 + 4 * r)) != 0x01010101u * uint32_t(r + 1)) return false;
    put(0x408, 0x3F800000);
    put(0x40C, 0x00000000);
    struct Step {
        uint16_t write;
        uint32_t data;
        uint16_t read;
        std::initializer_list<uint32_t> expected;
    };
    // Each step writes a value to an operation's offset and reads one or two doublewords back. The
    // first expects 3FF00000h 00000000h, a double 1.0, high half first.
    const Step steps[] = {
        {0x4412, 0x01010101, 0x8C10, {0x3FF00000, 0x00000000}},
        {0x4098, 0x00000000, 0x0C18, {0x3F800000}},
        {0x3C9E, 0x3F800000, 0x0C1C, {0x00000001}},
        {0xBCA0, 0x00000001, 0x0C20, {0x00000001}},
        {0x1D24, 0x00000001, 0x0C24, {0x3F800000}},
        {0x9D28, 0x3F800000, 0x0C28, {0x3FF00000, 0x00000000}},
    };
    for (const Step& s : steps) {
        put(s.write, s.data);
        if (!reads(s.read, s.expected)) return false;
    }
    return true;
}

bool adder_checks() {
    // Adding 0 must leave each value as it was. The values run from 40000001h to 60000000h; k = 30
    // would carry into the sign bit.
    for (int k = 0; k < 30; ++k) {
        put(0x404, 0x40000000u + (1u << k));
        put(0x408, 0);
        op(0x0006);
        if (get(0xC04) != 0x40000000u + (1u << k)) return false;
    }
    // As doubles these are -4.0 and 2.0, and the result read back is -2.0.
    load(0x8408, {0xC0100000, 0, 0x40000000, 0});
    op(0x8012);
    if (!reads(0x8C10, {0xC0000000, 0})) return false;
    load(0x404, {0x40000000, 0x3F800000, 0x40000005});
    op(0x151E);
    if (!compares({{0x3401, 0x00}, {0x2401, 0x00}, {0x300D, 0x01}, {0x200D, 0x01}})) return false;
    // The third double differs from the first only in its low half, so a comparison of the high
    // halves alone would take them for equal.
    load(0x8408, {0x40000000, 0, 0x3FF00000, 0, 0x40000000, 0x08000000});
    op(0xD488);
    return compares({{0xB402, 0x00}, {0xA402, 0x00}, {0xB01A, 0x01}, {0xA01A, 0x01}});
}

bool multiplier_checks() {
    // Here the second operand is 1.0 (3F800000h), so the product must equal the first operand bit
    // for bit.
    for (int k = 0; k < 30; ++k) {
        put(0x404, 0x40000000u + (1u << k));
        put(0x408, 0x3F800000);
        op(0x0806);
        if (get(0xC04) != 0x40000000u + (1u << k)) return false;
    }
    load(0x8408, {0xFD000000, 0x70000000, 0x3FF00000, 0});
    op(0x8812);
    if (!reads(0x8C10, {0xFD000000, 0x70000000})) return false;
    // The chains from here on end in the value they were loaded with, checked to the last bit.
    load(0x404, {0x4B004000, 0x40000000});
    ops({0x1806, 0x1409, 0x2C0E});
    if (!reads(0xC0C, {0x4B004000})) return false;
    load(0x404, {0x4B004000, 0x40000000});
    ops({0x280D, 0x380E, 0x140B});
    if (!reads(0xC08, {0x4B004000})) return false;
    load(0x408, {0, 0x40000000, 0x3F800000});
    ops({0x4813, 0x4813, 0x140E});
    if (!reads(0xC0C, {0x40000000})) return false;
    load(0x8408, {0x2EE00000, 0x08000000, 0x40000000, 0});
    ops({0x9888, 0x9412, 0xAC98});
    if (!reads(0x8C18, {0x2EE00000, 0x08000000})) return false;
    load(0x8408, {0x2EE00000, 0x08000000, 0x40000000, 0});
    ops({0xA81A, 0xB898, 0x9492});
    if (!reads(0x8C10, {0x2EE00000, 0x08000000})) return false;
    load(0x8408, {0, 0, 0x40000000, 0});
    // A single 1.0, beside the doubles 0.0 and 2.0 loaded above.
    put(0x418, 0x3F800000);
    ops({0xC892, 0xC892, 0x9412});
    return reads(0x8C10, {0x40000000, 0});
}

// The window must be open before the first put and stays open until the result is formed. The
// second wei_init also runs after a failed check, so the next subtest doesn't start from a
// half-finished sequence.
int run_checks(bool (*checks)()) {
    ProtectedWindow window;
    wei_init();
    bool ok = checks();
    wei_init();
    return ok ? 0 : 1;
}

}  // namespace

int wei_controller() {
    return run_checks(controller_checks);
}
int wei_adder() {
    return run_checks(adder_checks);
}
int wei_multiplier() {
    return run_checks(multiplier_checks);
}
