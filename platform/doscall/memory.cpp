/*
 * Allocates, frees and resizes DOS memory blocks, turning the returned registers into an
 * Allocation; MemoryBlock ties one block to an object's lifetime.
 */
#include "platform/doscall/memory.hpp"

#include "platform/doscall/call.hpp"

namespace pcsim::doscall {
namespace {

Allocation allocation_of(const Regs& r, uint16_t segment) {
    Error e = error_of(r);
    // On failure AX holds the error code, so the segment passed in is dropped and BX is reported
    // as the largest size.
    if (e != Error::none) return {e, 0, r.bx()};
    return {Error::none, segment, 0};
}

}  // namespace

Allocation allocate(uint16_t paragraphs) {
    Regs r;
    r.set_ah(0x48);
    r.set_bx(paragraphs);
    r = dos(r);
    return allocation_of(r, r.ax());
}

Error free_block(uint16_t segment) {
    Regs r;
    r.set_ah(0x49);
    r.es = segment;
    return error_of(dos(r));
}

Allocation resize_block(uint16_t segment, uint16_t paragraphs) {
    Regs r;
    r.set_ah(0x4A);
    r.es = segment;
    r.set_bx(paragraphs);
    return allocation_of(dos(r), segment);
}

MemoryBlock::MemoryBlock(uint16_t paragraphs) : allocation_(allocate(paragraphs)), paragraphs_(paragraphs) {}

MemoryBlock::~MemoryBlock() {
    // A failed allocation has segment 0, which must not be passed to DOS.
    if (ok()) (void)free_block(allocation_.segment);
}

}  // namespace pcsim::doscall
