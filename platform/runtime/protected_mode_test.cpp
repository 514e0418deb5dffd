// The segment model: descriptor loads and their checks, limits kept in real mode, accesses through a
// segment, interrupts and exceptions through IDT gates, a program ending in protected mode.
#include "platform/machine/protected_mode.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

// The tables lie in low RAM at addresses that are multiples of 16, so real-mode code can reach
// them too: kPseudo is 2200:0000.
constexpr uint32_t kGdt = 0x20000, kIdt = 0x21000, kPseudo = 0x22000;
// A selector is the descriptor's index times 8, so these name entries 1 to 6; entry 0 is the null
// descriptor.
constexpr uint16_t kFlat = 0x08, kSmall = 0x10, kCode = 0x18, kAbsent = 0x20, kExecOnly = 0x28,
                   kReadCode = 0x30;

// Gives each test a machine with a descriptor table already loaded but still in real mode. A test
// calls enter() when it wants protection on, and may rewrite gates or the pseudo-descriptor at any
// time before loading them.
class Segments : public ::testing::Test {
  protected:
    testing::TestMachine tm;
    // Members are built in the order declared, so tm must stay above m, and m above bind.
    Machine& m = tm.m();
    MachineBinding bind{m};

    // Scatters base and limit as the 386 lays them out. For kSmall, base 123456h puts 3456h in
    // bytes 2 and 3, 12h in byte 4 and 0 in byte 7. Byte 6 shares the limit's top four bits with
    // the flags, so flags must leave its low nibble clear.
    void descriptor(uint16_t sel, uint32_t base, uint32_t limit, uint8_t access, uint8_t flags) {
        uint32_t at = kGdt + sel;
        m.mem().write16(at, uint16_t(limit));
        m.mem().write16(at + 2, uint16_t(base));
        m.mem().write8(at + 4, uint8_t(base >> 16));
        m.mem().write8(at + 5, access);
        m.mem().write8(at + 6, uint8_t(flags | ((limit >> 16) & 0x0F)));
        m.mem().write8(at + 7, uint8_t(base >> 24));
    }
    // The offset stored is the stub's linear address, which works because kCode has base 0. Type
    // 8Fh is a present 32-bit trap gate.
    void gate(uint8_t vector, FarPtr stub, uint16_t selector = kCode, uint8_t type = 0x8F) {
        uint32_t at = kIdt + vector * 8u, off = stub.linear();
        m.mem().write16(at, uint16_t(off));
        m.mem().write16(at + 2, selector);
        m.mem().write8(at + 4, 0);
        m.mem().write8(at + 5, type);
        m.mem().write16(at + 6, uint16_t(off >> 16));
    }
    // Builds the six-byte operand of lgdt and lidt, a 16-bit limit followed by a 32-bit base. The
    // tables share this one place, so each load must come before the next call.
    void pseudo(uint16_t limit, uint32_t base) {
        m.mem().write16(kPseudo, limit);
        m.mem().write32(kPseudo + 2, base);
    }
    void SetUp() override {
        for (uint32_t i = 0; i < 0x40; ++i) m.mem().write8(kGdt + i, 0);
        descriptor(kFlat, 0, 0xFFFFF, 0x93, 0x80);  // 4 GB in 4 KB units
        descriptor(kSmall, 0x123456, 0x0FFF, 0x93, 0x00);
        descriptor(kCode, 0, 0xFFFFF, 0x9B, 0x00);  // the first megabyte, where the stubs lie
        // 13h is 93h without the present bit, 80h.
        descriptor(kAbsent, 0, 0xFFFF, 0x13, 0x00);
        // 99h lacks bit 1, which would make the code readable; kReadCode on the next line has it.
        descriptor(kExecOnly, 0, 0xFFFF, 0x99, 0x00);
        descriptor(kReadCode, 0x4000000, 0xFFFF, 0x9B, 0x00);
        // The limit is the offset of the last valid byte: 7 * 8 - 1 = 37h, so selector 30h is the
        // last one inside the table.
        pseudo(0x37, kGdt);
        cpu::lgdt(FarPtr{uint16_t(kPseudo >> 4), 0});
    }
    // Changes the protection bit alone. The segment caches keep their contents until something
    // loads them, and the tests below rely on that.
    void enter() { write_cr0(m, m.core().cpu.cr0 | kCr0ProtectionEnable); }
    void leave() { write_cr0(m, m.core().cpu.cr0 & ~kCr0ProtectionEnable); }
};

TEST_F(Segments, DescriptorLoadsFillTheCache) {
    struct {
        uint16_t selector;
        // Expected limits are in bytes. For kFlat, FFFFFh units of 4 KB become FFFFFFFFh, since
        // the low 12 bits are filled with ones.
        uint32_t base, limit;
        uint8_t access;
    } cases[] = {
        {kFlat, 0, 0xFFFFFFFF, 0x93},          // G: the limit counts 4 KB units
        {kSmall, 0x123456, 0x0FFF, 0x93},      // byte granular
        {kReadCode, 0x4000000, 0xFFFF, 0x9B},  // readable code may go into a data register; byte 7 = 04h
    };
    enter();
    for (const auto& c : cases) {
        cpu::load_seg(Seg::ds, c.selector);
        const SegmentCache& s = segment(m, Seg::ds);
        EXPECT_EQ(s.selector, c.selector);
        EXPECT_EQ(s.base, c.base) << c.selector;
        EXPECT_EQ(s.limit, c.limit) << c.selector;
        EXPECT_EQ(s.access, c.access) << c.selector;
    }
    EXPECT_EQ(segment(m, Seg::cs).limit, 0xFFFFu) << "no far jump: CS keeps its cache";
    cpu::jump_far(kCode);
    EXPECT_EQ(segment(m, Seg::cs).selector, kCode);
}

TEST_F(Segments, RealModeLoadsChangeOnlyTheBase) {
    enter();
    cpu::load_seg(Seg::ds, kFlat);
    cpu::load_seg(Seg::es, kFlat);
    leave();
    // In real mode the base is the value times 16, 12340h here, and the limit stays as protected
    // mode left it.
    cpu::load_seg(Seg::ds, 0x1234);
    EXPECT_EQ(segment(m, Seg::ds).base, 0x12340u);
    EXPECT_EQ(segment(m, Seg::ds).limit, 0xFFFFFFFFu) << "the 4 GB limit stays in real mode";
    // 300000h has bit 20 set, so with A20 off the write would land at 200000h.
    m.core().cpu.a20_fast = 1;
    // Loading 0 moves the base and keeps the 4 GB limit, which lets the offset alone reach any
    // address.
    cpu::load_seg(Seg::es, 0);
    cpu::write32(Seg::es, 0x00300000, 0xCAFEF00D);
    EXPECT_EQ(m.mem().read32(0x300000), 0xCAFEF00Du);
    EXPECT_EQ(cpu::read32(Seg::es, 0x00300000), 0xCAFEF00Du);
    m.core().cpu.a20_fast = 0;
    m.core().cpu.a20_kbc = 0;
    // 100010h becomes 10h once bit 20 is dropped; a large limit does not get round the A20 line.
    cpu::write8(Seg::es, 0x00100010, 0x5A);
    EXPECT_EQ(m.mem().read8(0x10), 0x5A) << "bit 20 cleared while A20 is off";
}

TEST_F(Segments, BulkFillAndCompareThroughASegment) {
    enter();
    cpu::load_seg(Seg::es, kFlat);
    m.core().cpu.a20_fast = 1;
    // Starting two bytes off alignment, 3000 dwords cover 12000 bytes, and one dword straddles
    // each page boundary they cross.
    cpu::fill32(Seg::es, 0x200002, 3000, 0x55AA55AA);  // unaligned, over page boundaries
    EXPECT_EQ(cpu::compare32(Seg::es, 0x200002, 3000, 0x55AA55AA), 3000u);
    // Dword 2047 starts at 201FFEh and runs into the next page. The byte changed is 201FFFh, the
    // last one before the boundary, so the compare must piece the two pages together to notice it.
    m.mem().write8(0x200002 + 4 * 2047 + 1, 0);
    EXPECT_EQ(cpu::compare32(Seg::es, 0x200002, 3000, 0x55AA55AA), 2047u);
}

using SegmentsDeath = Segments;

// A death test's child ends its program, which puts real mode back in the shared state: each
// case enters protected mode again.
TEST_F(SegmentsDeath, FaultsEndTheProgramWithTheirDiagnostics) {
    enter();
    EXPECT_EXIT(cpu::load_seg(Seg::ds, kAbsent), ::testing::ExitedWithCode(255),
                "load of DS: selector 0020h is not present; exception 0Bh has no usable gate");
    enter();
    EXPECT_EXIT(cpu::load_seg(Seg::ds, kExecOnly), ::testing::ExitedWithCode(255),
                "selector 0028h has access byte 99h, not a segment of that kind");
    enter();
    // 40h is beyond the table limit of 37h.
    EXPECT_EXIT(cpu::load_seg(Seg::ds, 0x40), ::testing::ExitedWithCode(255),
                "selector 0040h is outside the descriptor table");
    enter();
    // kFlat describes data, and CS accepts only code.
    EXPECT_EXIT(cpu::jump_far(kFlat), ::testing::ExitedWithCode(255), "load of CS");
    enter();
    cpu::load_seg(Seg::fs, kSmall);
    // The word's first byte is at the limit and its second one past it, so the size of the access
    // has to count.
    EXPECT_EXIT(cpu::read16(Seg::fs, 0x0FFF), ::testing::ExitedWithCode(255),
                "access past the limit: FS:00000FFFh, 2 bytes \\(limit 00000FFFh\\); exception 0Dh");
    enter();
    // Loading a null selector is allowed; the fault comes with the first access through it.
    cpu::load_seg(Seg::gs, 0);
    EXPECT_EXIT(cpu::read8(Seg::gs, 0), ::testing::ExitedWithCode(255), "GS \\(null selector\\)");
    enter();
    EXPECT_EXIT(write_cr0(m, m.core().cpu.cr0 | kCr0Paging), ::testing::ExitedWithCode(255), "paging");
    leave();
    // DS still has the 64 KB limit, and 10000h is the first offset beyond it. Real mode checks
    // limits as well.
    EXPECT_EXIT(cpu::read32(Seg::ds, 0x10000), ::testing::ExitedWithCode(255),
                "access past the limit: DS:00010000h.*in real mode");
}

TEST_F(SegmentsDeath, AnExceptionGoesThroughItsGate) {
    struct Escape {};
    int calls = 0;
    // Throwing carries control out of the faulting access, as a handler does that never returns to
    // it.
    FarPtr leaving = m.make_stub([&](Regs&, const Chain&) {
        ++calls;
        throw Escape{};
    });
    FarPtr returning = m.make_stub([&](Regs&, const Chain&) { ++calls; });
    auto limit_fault = [&] {
        // The limit ends exactly with gate 0Dh: 13 * 8 + 7 = 111, the last byte of its eight.
        pseudo(0x0D * 8 + 7, kIdt);
        cpu::lidt(FarPtr{uint16_t(kPseudo >> 4), 0});
        enter();
        cpu::load_seg(Seg::fs, kSmall);
        // kSmall ends at 0FFFh, so this offset is one too far.
        cpu::read8(Seg::fs, 0x1000);
    };
    gate(0x0D, leaving);
    EXPECT_THROW(limit_fault(), Escape);
    EXPECT_EQ(calls, 1) << "a handler that leaves the access runs once";
    // A plain return would run the same access again and fault again, so the program is ended with
    // a message instead.
    gate(0x0D, returning);
    EXPECT_EXIT(limit_fault(), ::testing::ExitedWithCode(255),
                "FS:00001000h.*the handler of exception 0Dh returned to the faulting access");
    // The gate itself is present, but its selector names a data segment, so it cannot be entered.
    gate(0x0D, returning, kFlat);
    EXPECT_EXIT(limit_fault(), ::testing::ExitedWithCode(255),
                "the gate's selector 0008h is not a present code segment");
}

TEST_F(Segments, InterruptsAndNmiGoThroughIdtGates) {
    int nmi = 0, soft = 0;
    gate(0x02, m.make_stub([&](Regs&, const Chain&) { ++nmi; }));
    gate(0x15, m.make_stub([&](Regs& r, const Chain&) { soft = r.ah(); }));
    // Adds 100 where the gate's stub adds 1, so the total tells which route each NMI took.
    m.set_vector(0x02, m.make_stub([&](Regs&, const Chain&) { nmi += 100; }));
    // Covers vectors 0 to 16h, enough for the two gates in use.
    pseudo(0x17 * 8 - 1, kIdt);
    cpu::lidt(FarPtr{uint16_t(kPseudo >> 4), 0});
    enter();
    m.raise_nmi();
    EXPECT_EQ(nmi, 1) << "gate 2, not the vector table";
    Regs r;
    r.set_ah(0x42);
    m.intr(0x15, r);
    EXPECT_EQ(soft, 0x42);
    // Puts back the real-mode table, 256 vectors of 4 bytes at address 0, before protection goes
    // off.
    pseudo(0x3FF, 0);
    cpu::lidt(FarPtr{uint16_t(kPseudo >> 4), 0});
    leave();
    m.raise_nmi();
    EXPECT_EQ(nmi, 101) << "back in real mode: vector 2";
    uint8_t saved[6];
    // Values unlike any used above, so that sidt must store what lidt has just loaded and not
    // something left over.
    pseudo(0x1234, 0xABCDEF);
    cpu::lidt(FarPtr{uint16_t(kPseudo >> 4), 0});
    cpu::sidt(FarPtr{0x2300, 0});
    for (uint32_t i = 0; i < 6; ++i) saved[i] = m.mem().read8(0x23000 + i);
    EXPECT_EQ(saved[0] | saved[1] << 8, 0x1234);
    EXPECT_EQ(m.mem().read32(0x23002), 0xABCDEFu);
}

TEST_F(Segments, AProgramEndingInProtectedModeLeavesItsParentInRealMode) {
    m.begin_process("CHILD");
    enter();
    // Leaves DS with a limit of 0FFFh, so the FFFFh found afterwards shows that the ending
    // restored the cache.
    cpu::load_seg(Seg::ds, kSmall);
    m.end_process(TermType::normal, 0);
    const EndRecord* rec = m.last_end_record();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->left_protected, 1);
    EXPECT_FALSE(protected_mode(m.core().cpu));
    EXPECT_EQ(segment(m, Seg::ds).limit, 0xFFFFu);
    // A second process that stays in real mode must get a record with the flag clear; it may not
    // inherit the first one's.
    m.begin_process("TIDY");
    m.end_process(TermType::normal, 0);
    EXPECT_EQ(m.last_end_record()->left_protected, 0);
}

// A device window that records the width of each access.
class WidthRecorder : public MmioHandler {
  public:
    uint8_t mmio_read(uint32_t) override {
        log.push_back(1);
        return 0x11;
    }
    void mmio_write(uint32_t, uint8_t) override { log.push_back(1); }
    // Returns the address itself, so the caller can see that it arrived unrounded.
    uint32_t mmio_read32(uint32_t phys) override {
        log.push_back(4);
        return phys;
    }
    void mmio_write32(uint32_t phys, uint32_t v) override {
        log.push_back(4);
        last = {phys, v};
    }
    std::vector<int> log;
    std::pair<uint32_t, uint32_t> last;
};

TEST(WholeWidthMmio, WordsAndDwordsReachTheHandlerWhole) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    WidthRecorder dev;
    m.mem().map_mmio(0xF0000000, 0x10000, &dev);
    EXPECT_EQ(m.mem().read32(0xF0000C06), 0xF0000C06u) << "a misaligned dword is not split";
    m.mem().write32(0xF0000402, 0x3F800000);
    EXPECT_EQ(dev.last, std::make_pair(0xF0000402u, 0x3F800000u));
    EXPECT_EQ(m.mem().read16(0xF0000010), 0x1111) << "by default a word is its bytes";
    m.mem().write8(0xF0000010, 1);
    // In order: the dword read, the dword write, two bytes for the word read, and the byte write.
    EXPECT_EQ(dev.log, (std::vector<int>{4, 4, 1, 1, 1}));
}

TEST(BulkMemory, FillCompareAndMarchOverPagesOfEveryKind) {
    testing::TestMachine tm(testing::virtual_profile("extended_kb = 15360", "extended_kb = 1024"));
    Machine& m = tm.m();
    Memory& mem = m.mem();
    const uint32_t top = 0x200000;  // 2 MB: the last dwords below it are RAM, above open bus
    // 2048 dwords are 8192 bytes, the last two pages of RAM.
    EXPECT_EQ(mem.fill32(top - 8192, 2048, 0x01020304), 2048u);
    EXPECT_EQ(mem.compare32(top - 8192, 2048, 0x01020304), 2048u);
    // Two dwords remain below the top and match; the third reads open bus and ends the compare.
    EXPECT_EQ(mem.compare32(top - 8, 4, 0x01020304), 2u) << "open bus reads FFFFFFFFh";
    EXPECT_EQ(mem.compare32(top - 8, 4, 0xFFFFFFFF), 0u);
    // march32 checks each dword for the first value and replaces it with the second, and the last
    // argument makes it go downwards. It returns how many dwords passed.
    EXPECT_EQ(mem.march32(top - 8192, 2048, 0x01020304, 0xA5A5A5A5, false), 2048u);
    EXPECT_EQ(mem.march32(top - 8192, 2048, 0xA5A5A5A5, 0x5A5A5A5A, true), 2048u);
    EXPECT_EQ(mem.compare32(top - 8192, 2048, 0x5A5A5A5A), 2048u);
    // Spoils one byte of dword 1000, which stops the two marches below from either side.
    mem.write8(top - 8192 + 4 * 1000, 0);
    EXPECT_EQ(mem.march32(top - 8192, 2048, 0x5A5A5A5A, 0, false), 1000u);
    EXPECT_EQ(mem.read32(top - 8192 + 4 * 999), 0u) << "the dwords before it were written";
    // Going down, dwords 2047 to 1001 pass before the spoiled one: 1047 of them.
    EXPECT_EQ(mem.march32(top - 8192, 2048, 0x5A5A5A5A, 1, true), 1047u) << "down from the top";
    mem.rom_write8(0xF0000, 0xEA);
    // The count covers the dwords gone over, although the ROM keeps none of the writes.
    EXPECT_EQ(mem.fill32(0xF0000, 16, 0), 16u);
    EXPECT_EQ(mem.read8(0xF0000), 0xEA) << "ROM keeps its bytes under a fill";
}

}  // namespace
}  // namespace pcsim
