#include "platform/doscall/transfer.hpp"

#include <algorithm>

#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {
namespace {

constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kMcbSize = 3;  // offset of the block's size (paragraphs) in its memory control block

struct Area {
    FarPtr base;
    size_t capacity = 0;
};

Area program_area() {
    uint16_t p = psp();
    uint16_t paragraphs = peekw({uint16_t(p - 1), kMcbSize});
    if (p == 0 || paragraphs <= kPspParagraphs) return {};
    size_t bytes = std::min<size_t>(size_t(paragraphs - kPspParagraphs) * 16, 0xFFFF);
    return {{uint16_t(p + kPspParagraphs), 0}, bytes};
}

}  // namespace

size_t transfer_capacity() {
    return program_area().capacity;
}

TransferFrame::TransferFrame(size_t bytes) {
    Area a = program_area();
    if (bytes > a.capacity) return;
    base_ = a.base;
    saved_.resize(bytes);
    copy_from_far(base_, saved_);
    ok_ = true;
}

TransferFrame::~TransferFrame() {
    if (ok_) copy_to_far(base_, saved_);
}

}  // namespace pcsim::doscall
