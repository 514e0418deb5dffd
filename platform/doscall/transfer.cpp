#include "platform/doscall/transfer.hpp"

#include <algorithm>

#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {
namespace {

constexpr uint16_t kPspParagraphs = 0x10;
// The memory control block in front of the program's block: its type ('M' or 'Z'), owner (the
// PSP) and size in paragraphs.
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;

struct Area {
    FarPtr base;
    size_t capacity = 0;
};

Area program_area() {
    const uint16_t p = psp();
    const FarPtr mcb{uint16_t(p - 1), 0};
    const uint8_t type = peekb(mcb);
    if (p == 0 || (type != 'M' && type != 'Z') || peekw(mcb + kMcbOwner) != p) return {};
    const uint16_t paragraphs = peekw(mcb + kMcbSize);
    if (paragraphs <= kPspParagraphs) return {};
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
