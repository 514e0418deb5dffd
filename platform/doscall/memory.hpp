// DOS memory blocks (48h, 49h, 4Ah), and a block that is freed when it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/doscall/result.hpp"
#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

struct [[nodiscard]] Allocation {
    Error error = Error::none;
    uint16_t segment = 0;  // of the block, after its header
    uint16_t largest = 0;  // paragraphs that could be had, on no_memory
    bool ok() const { return error == Error::none; }
};

Allocation allocate(uint16_t paragraphs);
Error free_block(uint16_t segment);
// On no_memory the block is as large as it could be made: `largest` paragraphs.
Allocation resize_block(uint16_t segment, uint16_t paragraphs);

inline constexpr uint16_t paragraphs_for(size_t bytes) {
    return uint16_t((bytes + 15) / 16);
}

class MemoryBlock {
  public:
    explicit MemoryBlock(uint16_t paragraphs);
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock();

    bool ok() const { return allocation_.ok(); }
    Error error() const { return allocation_.error; }
    uint16_t segment() const { return allocation_.segment; }
    FarPtr base() const { return {allocation_.segment, 0}; }
    size_t size() const { return ok() ? size_t(paragraphs_) * 16 : 0; }

  private:
    Allocation allocation_;
    uint16_t paragraphs_;
};

}  // namespace pcsim::doscall
