/*
 * Turns the raw bytes of SYSTEM.SCI into a list of slot writes without touching the machine.
 * plan_sci tests size, signature and sum, then walks the records once; load is set only after that
 * walk, so each early return gives a plan that program_main skips.
 */
#include "utilities/nvload/sci_plan.hpp"

namespace nv {
namespace {

constexpr uint8_t kTypeSlot = 0x01, kTypeEnd = 0xFF;

uint16_t word_at(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace

SciPlan plan_sci(std::span<const uint8_t> file) {
    SciPlan plan;
    if (file.size() < kSciHeader || word_at(file, 0) != kSciSignature) return plan;
    uint16_t sum = 0;
    for (size_t i = 4; i < file.size(); ++i) sum = uint16_t(sum + file[i]);
    if (sum != word_at(file, 2)) return plan;
    size_t at = kSciHeader;
    while (at + 3 <= file.size()) {
        uint8_t type = file[at];
        size_t length = word_at(file, at + 1);
        at += 3;
        if (type == kTypeEnd) break;
        // Only the 3-byte head is passed over, whatever length it states.
        if (type != kTypeSlot) continue;
        // A fresh plan also drops the slots gathered so far.
        if (length == 0 || length > kSciBodyMax) return SciPlan{};
        if (at + length > file.size()) break;
        // Starts one past the body's first byte; a length of 1 gives an empty slot.
        plan.slots.emplace_back(file.begin() + std::ptrdiff_t(at + 1),
                                file.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    plan.load = true;
    plan.clear_word = word_at(file, 4);
    return plan;
}

}  // namespace nv
