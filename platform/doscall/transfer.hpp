// Simulated memory for one call's names, buffers and parameter blocks.
//
// DOS takes these by far pointer, so they must stand in simulated memory. They go into the running
// program's own memory block, just past its PSP: a program here keeps its code and data in host
// memory, so the image space that DOS gave it (64 KB with the PSP) holds nothing else, much as a
// DOS program's runtime passes names from its own data segment. Nothing is allocated for a call,
// so calls work whatever memory the program holds, allocation faults do not touch them, and no
// other program sees the area. A PSP without a block of its own (DOS's, once its program ended)
// has no area: its calls with names or data are refused with no_transfer_room.
//
// A handler may make calls of its own while a call is under way (a Ctrl-Break handler that writes
// a log, a hook on INT 21h): each frame saves the bytes it covers and puts them back when it ends,
// so the outer call finds its names and data as it left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

class TransferFrame {
  public:
    // `bytes` at the start of the area; not ok() when the program's block is too small for them.
    explicit TransferFrame(size_t bytes);
    TransferFrame(const TransferFrame&) = delete;
    TransferFrame& operator=(const TransferFrame&) = delete;
    ~TransferFrame();

    bool ok() const { return ok_; }
    FarPtr at(uint16_t offset = 0) const { return base_ + offset; }

  private:
    FarPtr base_;
    std::vector<uint8_t> saved_;
    bool ok_ = false;
};

// Bytes of the area in the running program's block.
size_t transfer_capacity();

}  // namespace pcsim::doscall
