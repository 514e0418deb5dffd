/*
 * Keeps typed keys for the BIOS as offsets into the data area: a put stores at the tail and
 * advances it, while a reader peeks at the head and drops that word in a separate step.
 */
#include "platform/bios/keyboard_buffer.hpp"

#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
uint16_t next(const BiosDataArea& b, uint16_t at) {
    at = uint16_t(at + 2);
    // In a ring from 1Eh to 3Eh, 3Ch steps back to 1Eh.
    return at >= b.kb_end ? b.kb_start : at;
}
}  // namespace

bool kb_buffer_put(Machine& m, uint16_t word) {
    BiosDataArea& b = bda(m);
    uint16_t n = next(b, b.kb_tail);
    // Equal offsets mean empty, so a put that would make them equal is refused.
    if (n == b.kb_head) return false;
    m.mem().write16(kBdaBase + b.kb_tail, word);
    b.kb_tail = n;
    return true;
}

std::optional<uint16_t> kb_buffer_peek(Machine& m) {
    BiosDataArea& b = bda(m);
    if (b.kb_head == b.kb_tail) return std::nullopt;
    return m.mem().read16(kBdaBase + b.kb_head);
}

void kb_buffer_drop(Machine& m) {
    BiosDataArea& b = bda(m);
    if (b.kb_head != b.kb_tail) b.kb_head = next(b, b.kb_head);
}

void kb_buffer_flush(Machine& m) {
    BiosDataArea& b = bda(m);
    b.kb_head = b.kb_tail = b.kb_start;
}

}  // namespace pcsim
