/*
 * Checks the memory block chain in two ways: directly, on a chain laid out at fixed paragraphs,
 * and as a program meets it. The Chain tests call the block functions and compare the results with
 * sums that count one header paragraph per block. The ProgramMemory tests use the program a
 * DosMachine runs and go through INT 21h, allocate_memory or the PSP in memory. Each test has a
 * DosMachine of its own, so no chain carries over.
 */
#include "platform/dos/memory_blocks.hpp"

#include <gtest/gtest.h>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

// A machine whose chain holds one free block from 1000h to 2000h, so sizes are easy to follow.
class Chain : public ::testing::Test {
  protected:
    void SetUp() override { init_memory_chain(m(), 0x0100, 0x2000); }
    Machine& m() { return dm.m(); }
    // The span of 1F00h paragraphs less one for the header, 1EFFh: the largest block this chain
    // can give.
    uint16_t total() const { return 0x2000 - 0x0100 - 1; }
    DosMachine dm;
};

// With a at 0101h and 10h long, the next header sits at 0111h and b starts at 0112h. After b's 20h
// paragraphs the tail's header follows at 0132h, which leaves 1ECDh free.
TEST_F(Chain, AllocationsAreFirstFitAndCarveTheFreeBlock) {
    MemResult a = allocate_block(m(), 0x10, 0x1234);
    MemResult b = allocate_block(m(), 0x20, 0x1234);
    ASSERT_EQ(a.error, MemError::none);
    ASSERT_EQ(b.error, MemError::none);
    EXPECT_EQ(a.segment, 0x0101);
    EXPECT_EQ(b.segment, 0x0101 + 0x10 + 1);
    std::vector<BlockInfo> blocks = list_blocks(m());
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].owner, 0x1234);
    EXPECT_FALSE(blocks[0].last);
    EXPECT_EQ(blocks[2].owner, kOwnerFree);
    EXPECT_TRUE(blocks[2].last);
    EXPECT_EQ(blocks[2].size, total() - 0x10 - 0x20 - 2);
    Mcb h = load<Mcb>(m(), {0x0100, 0});
    EXPECT_EQ(h.type, 'M');
    EXPECT_EQ(h.size, 0x10);
}

// Freeing a leaves a hole of 100h below a tail of 1CFDh, so the reported size has to come from
// comparing the free blocks, not from the first one met.
TEST_F(Chain, FailedAllocationReportsTheLargestBlock) {
    MemResult a = allocate_block(m(), 0x100, 1);
    allocate_block(m(), 0x100, 1);
    free_block(m(), a.segment);
    MemResult r = allocate_block(m(), 0xFFFF, 1);
    EXPECT_EQ(r.error, MemError::no_memory);
    EXPECT_EQ(r.largest, total() - 0x200 - 2);
    EXPECT_EQ(largest_free_block(m()), r.largest);
}

TEST_F(Chain, FreedNeighboursMergeForTheNextAllocation) {
    MemResult a = allocate_block(m(), 0x100, 1);
    MemResult b = allocate_block(m(), 0x100, 1);
    allocate_block(m(), 0x100, 1);
    free_block(m(), a.segment);
    free_block(m(), b.segment);
    EXPECT_EQ(largest_free_block(m()), total() - 0x300 - 3) << "the tail is larger than the merged pair";
    // 180h fits neither freed block alone, but together they hold 100h + 1 + 100h = 201h, as the
    // second header becomes usable space. Without the merge, first fit would go on to the tail and
    // c would land elsewhere.
    MemResult c = allocate_block(m(), 0x180, 2);
    ASSERT_EQ(c.error, MemError::none);
    EXPECT_EQ(c.segment, a.segment) << "the two freed blocks became one";
}

TEST_F(Chain, ResizeShrinksGrowsAndOnFailureTakesWhatThereIs) {
    MemResult a = allocate_block(m(), 0x100, 1);
    MemResult b = allocate_block(m(), 0x100, 1);
    MemResult c = allocate_block(m(), 0x100, 1);
    // The cut leaves 7Fh free paragraphs behind a new header, since 80h + 1 + 7Fh is the old 100h.
    EXPECT_EQ(resize_block(m(), a.segment, 0x80).error, MemError::none);
    EXPECT_EQ(block_size(m(), a.segment), 0x80);
    free_block(m(), b.segment);
    // Growing to 150h needs both that remainder and the freed b: 80h + 1 + 7Fh + 1 + 100h allows
    // up to 201h.
    EXPECT_EQ(resize_block(m(), a.segment, 0x150).error, MemError::none);
    EXPECT_EQ(block_size(m(), a.segment), 0x150);
    MemResult r = resize_block(m(), a.segment, 0x300);
    EXPECT_EQ(r.error, MemError::no_memory);
    EXPECT_EQ(r.largest, 0x201) << "a and the freed b with its header, up to c";
    EXPECT_EQ(block_size(m(), a.segment), 0x201) << "DOS makes the block as large as it can be";
    EXPECT_EQ(c.segment, a.segment + 0x201 + 1);
}

TEST_F(Chain, BadSegmentsAndBrokenChainsGiveDosErrors) {
    MemResult a = allocate_block(m(), 0x10, 1);
    // One segment lies inside a's block and the other below the first header at 0100h, so neither
    // comes right after a header of the chain.
    struct Case {
        uint16_t segment;
        MemError error;
    } cases[] = {{uint16_t(a.segment + 1), MemError::bad_block}, {0x0050, MemError::bad_block}};
    for (const Case& c : cases) {
        EXPECT_EQ(free_block(m(), c.segment), c.error) << std::hex << c.segment;
        EXPECT_EQ(resize_block(m(), c.segment, 1).error, c.error) << std::hex << c.segment;
    }
    // Only the type byte of the header at 0111h changes. The header of a stays valid, so the error
    // appears when the walk reaches the next one.
    m().mem().write8(uint32_t(a.segment + 0x10) * 16, 'X');  // the header after a
    EXPECT_EQ(allocate_block(m(), 0x10, 1).error, MemError::chain_broken);
    EXPECT_EQ(resize_block(m(), a.segment, 0x20).error, MemError::chain_broken)
        << "growing reads the next header";
    EXPECT_TRUE(list_blocks(m()).empty());
}

TEST_F(Chain, FreeingAnOwnersBlocksLeavesOthersAlone) {
    MemResult a = allocate_block(m(), 0x10, 0x500);
    MemResult b = allocate_block(m(), 0x10, 0x600);
    MemResult c = allocate_block(m(), 0x10, 0x500);
    free_blocks_of(m(), 0x500);
    std::vector<BlockInfo> blocks = list_blocks(m());
    // Three or four blocks are both right: the freed third one borders the free tail, and the two
    // may be listed apart or merged.
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].owner, kOwnerFree);
    EXPECT_EQ(blocks[1].owner, 0x600);
    EXPECT_EQ(blocks[2].owner, kOwnerFree);
    (void)a;
    (void)b;
    (void)c;
}

TEST(ProgramMemory, ProgramsOwnTheirBlocksAndAllocationsThroughInt21h) {
    DosMachine dm;
    Machine& m = dm.m();
    uint16_t psp = current_psp(m);
    std::vector<BlockInfo> blocks = list_blocks(m);
    // create_program allocates the environment before the program, which fixes the order of the
    // first two blocks; the third is the free rest that serves the 48h call below.
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].owner, psp) << "the environment";
    EXPECT_EQ(blocks[1].segment, psp);
    EXPECT_EQ(blocks[1].size, kProgramParagraphs);
    EXPECT_EQ(blocks[1].name, "TEST");
    Regs r;
    r.set_ah(0x48);
    r.set_bx(0x40);
    m.intr(0x21, r);
    ASSERT_FALSE(r.cf());
    uint16_t seg = r.ax();
    EXPECT_EQ(list_blocks(m)[2].owner, psp);
    r = {};
    r.set_ah(0x48);
    r.set_bx(0xFFFF);
    m.intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 8);
    EXPECT_EQ(r.bx(), largest_free_block(m));
    r = {};
    r.set_ah(0x4A);
    r.es = seg;
    r.set_bx(0xFFFF);
    m.intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 8);
    r = {};
    r.set_ah(0x49);
    r.es = seg;
    m.intr(0x21, r);
    EXPECT_FALSE(r.cf());
    r = {};
    r.set_ah(0x49);
    r.es = seg;
    m.intr(0x21, r);
    EXPECT_FALSE(r.cf()) << "a free block is still a block of the chain";
    r = {};
    r.set_ah(0x49);
    r.es = uint16_t(seg + 3);
    m.intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 9);
}

TEST(ProgramMemory, TheProfilesAllocationFaultFailsEveryAllocationAfterTheNth) {
    DosMachine dm({}, "[faults]\ndos_alloc_fail_after = 2\n");
    Machine& m = dm.m();
    // The program's own two blocks come from allocate_block, and two requests are still granted
    // here, so those blocks do not use up the count of 2.
    EXPECT_EQ(allocate_memory(m, 1).error, MemError::none);
    EXPECT_EQ(allocate_memory(m, 1).error, MemError::none);
    MemResult third = allocate_memory(m, 1);
    EXPECT_EQ(third.error, MemError::no_memory);
    EXPECT_GT(third.largest, 1) << "memory is there; the fault refuses it";
    EXPECT_EQ(allocate_memory(m, 1).error, MemError::no_memory);
}

TEST(ProgramMemory, PspLayoutAsDosBuildsIt) {
    DosMachine dm;
    Machine& m = dm.m();
    uint16_t psp = current_psp(m);
    Psp p = load<Psp>(m, {psp, 0});
    EXPECT_EQ(p.int20[0], 0xCD);
    EXPECT_EQ(p.int20[1], 0x20);
    EXPECT_EQ(p.memory_top, list_blocks(m).back().segment + list_blocks(m).back().size)
        << "the program got the largest block and its start-up shrank it";
    EXPECT_EQ(FarPtr::from_packed(p.ctrl_break), m.vector(0x23));
    EXPECT_EQ(FarPtr::from_packed(p.critical), m.vector(0x24));
    EXPECT_EQ(FarPtr::from_packed(p.jft_pointer), (FarPtr{psp, 0x18}));
    EXPECT_EQ(p.jft[0], p.jft[1]);
    EXPECT_EQ(p.jft[1], p.jft[2]) << "handles 0-2 are the one CON entry";
    EXPECT_EQ(p.jft[5], kJftUnused);
    EXPECT_EQ(p.tail[p.tail_length], '\r');
    EXPECT_NE(p.environment, 0);
}

}  // namespace
}  // namespace pcsim::dos
