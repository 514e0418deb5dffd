// The memory control block chain in conventional memory: DOS functions 48h (allocate), 49h (free)
// and 4Ah (resize), with DOS's answers.
//
// - Allocation is first fit. Free blocks that follow one another are merged while the chain is
//   walked for an allocation or a resize, as DOS does.
// - A failed allocation returns error 8 with the largest free block; a failed resize still makes
//   the block as large as it can be, and returns error 8 with that size.
// - A chain that is broken (a header that is neither 'M' nor 'Z', or one that runs past the end)
//   gives error 7; a segment that is not a block of the chain gives error 9.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

enum class MemError : uint16_t { none = 0, chain_broken = 7, no_memory = 8, bad_block = 9 };

struct MemResult {
    MemError error = MemError::none;
    uint16_t segment = 0;  // the block (the paragraph after its header)
    uint16_t largest = 0;  // paragraphs: the largest block that could be had, on error 8
};

struct BlockInfo {
    uint16_t segment;  // of the block, after its header
    uint16_t owner;
    uint16_t size;
    bool last;
    std::string name;
};

// Makes one free block from `first` (its header) to `end` (the first paragraph past it).
void init_memory_chain(Machine& m, uint16_t first, uint16_t end);

MemResult allocate_block(Machine& m, uint16_t paragraphs, uint16_t owner);
MemError free_block(Machine& m, uint16_t segment);
MemResult resize_block(Machine& m, uint16_t segment, uint16_t paragraphs);
// Frees every block the PSP owns.
void free_blocks_of(Machine& m, uint16_t owner);
// Sets a block's owner and, when given, the name in its header.
void set_block_owner(Machine& m, uint16_t segment, uint16_t owner, std::string_view name = {});
// The size in paragraphs of the block at `segment` (0 when it is not a block).
uint16_t block_size(Machine& m, uint16_t segment);
uint16_t largest_free_block(Machine& m);

// The chain as it stands, for tests and `pcsim`; empty when it is broken.
std::vector<BlockInfo> list_blocks(Machine& m);

}  // namespace pcsim::dos
