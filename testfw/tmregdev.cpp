/*
 * Adds a device entry to the table behind vector 61h through the bounds-checked view; without a
 * matching table or a free entry it returns silently.
 */
#include <cstring>

#include "testfw/tmfarview.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tminfo.hpp"

void tm_register_device(uint16_t unit, uint16_t present, const char* description) {
    std::optional<tm_far_view<info_block>> table = tm_far_view<info_block>::at(tm_vector_get(kInfoVector));
    if (!table) return;
    if (table->word(offsetof(info_block, signature1)) != kInfoSignature1 ||
        table->word(offsetof(info_block, signature2)) != kInfoSignature2) {
        return;
    }
    uint16_t count = table->word(offsetof(info_block, count));
    if (count >= kInfoEntries) return;

    info_entry e{};
    e.unit = unit;
    e.present = present;
    const char* text = description ? description : "";
    // The entry starts zeroed and at most 39 bytes are copied, so the text keeps its zero byte.
    std::memcpy(e.text, text, strnlen(text, kInfoTextSize - 1));
    table->put_bytes(offsetof(info_block, entry) + count * sizeof(info_entry),
                     reinterpret_cast<const uint8_t*>(&e), sizeof e);
    // The count is raised last, so it does not cover an entry still being written.
    table->put_word(offsetof(info_block, count), uint16_t(count + 1));
}
