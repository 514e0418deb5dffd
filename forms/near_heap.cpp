#include "forms/near_heap.hpp"

#include <cstdint>
#include <new>

#include "platform/machine/program_io.hpp"

namespace forms {
namespace {

// Each block starts with its size, so that near_free gives the budget back.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
};

size_t& bytes_in_use() {
    static size_t used = 0;  // the program's heap, as its data segment holds it
    return used;
}

}  // namespace

void* near_alloc_bytes(size_t count) {
    if (count > kNearBlockMax) return nullptr;
    int64_t budget = pcsim::form_heap_budget();
    if (budget >= 0 && bytes_in_use() + count > uint64_t(budget)) return nullptr;
    auto* header = static_cast<BlockHeader*>(::operator new(sizeof(BlockHeader) + count, std::nothrow));
    if (!header) return nullptr;
    header->size = count;
    bytes_in_use() += count;
    return header + 1;
}

void near_free(void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    bytes_in_use() -= header->size;
    ::operator delete(header);
}

}  // namespace forms
