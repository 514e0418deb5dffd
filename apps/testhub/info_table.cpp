/*
 * Keeps a zeroed info_block with two signature words in a DOS memory block, and points the
 * kInfoVector interrupt vector at it while it is installed. The segment, the kept vector and the
 * installed flag sit in hub(), and the functions here reach the block through a far view made
 * afresh from that segment. Install must therefore come before clear or copy, and restore gives
 * the block back.
 */
#include "apps/testhub/info_table.hpp"

#include <algorithm>

#include "apps/testhub/state.hpp"
#include "platform/doscall/memory.hpp"
#include "testfw/tmfarview.hpp"
#include "testfw/tmhandlers.hpp"
#include "window/clfatal.hpp"

namespace {

constexpr uint16_t kTableParagraphs = pcsim::doscall::paragraphs_for(sizeof(info_block));

tm_far_view<info_block> table() {
    std::optional<tm_far_view<info_block>> v = tm_far_view<info_block>::at({hub().table_segment, 0});
    if (!v) cl_fatal("Invalid device table");
    return *v;
}

}  // namespace

void info_block_install() {
    testhub_state& s = hub();
    if (s.table_installed) return;
    pcsim::doscall::Allocation block = pcsim::doscall::allocate(kTableParagraphs);
    if (!block.ok()) cl_fatal("Error:  can't allocate memory.");
    s.table_segment = block.segment;
    tm_far_view<info_block> t = table();
    for (size_t i = 0; i < sizeof(info_block); i += 2) t.put_word(i, 0);
    t.put_word(offsetof(info_block, signature1), kInfoSignature1);
    t.put_word(offsetof(info_block, signature2), kInfoSignature2);
    // The old vector is read before the new one goes in, since restore has no other source for it.
    s.saved_vector61 = tm_vector_get(kInfoVector);
    tm_vector_put(kInfoVector, {s.table_segment, 0});
    s.table_installed = true;
}

void info_block_restore() {
    testhub_state& s = hub();
    if (!s.table_installed) return;
    s.table_installed = false;
    tm_vector_put(kInfoVector, s.saved_vector61);
    (void)pcsim::doscall::free_block(s.table_segment);
    s.table_segment = 0;
}

void info_block_clear() {
    tm_far_view<info_block> t = table();
    for (size_t i = offsetof(info_block, count); i < sizeof(info_block); i += 2) t.put_word(i, 0);
}

int info_block_copy(info_entry* destination, int maximum) {
    tm_far_view<info_block> t = table();
    int count = int(int16_t(t.word(offsetof(info_block, count))));
    // A count of 5 with maximum 3 gives 3; a negative count or maximum gives 0, so the loop copies
    // nothing.
    int n = std::clamp(std::min(count, maximum), 0, kInfoEntries);
    for (int i = 0; i < n; ++i) {
        t.get_bytes(offsetof(info_block, entry) + size_t(i) * sizeof(info_entry),
                    reinterpret_cast<uint8_t*>(&destination[i]), sizeof(info_entry));
        // Ends the text even when the entry filled its whole field.
        destination[i].text[kInfoTextSize - 1] = 0;
    }
    return n;
}
