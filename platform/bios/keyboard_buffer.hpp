#pragma once
// The BIOS keyboard buffer: a ring of key words in segment 0040h between the offsets at 0040:0080
// and 0040:0082, read at the head (0040:001A) and written at the tail (0040:001C); one word always
// stays free, so the default ring holds 15 keys.

#include <cstdint>
#include <optional>

namespace pcsim {

class Machine;

bool kb_buffer_put(Machine& m, uint16_t word);  // false when the ring is full
std::optional<uint16_t> kb_buffer_peek(Machine& m);
void kb_buffer_drop(Machine& m);  // removes the word at the head
void kb_buffer_flush(Machine& m);

}  // namespace pcsim
