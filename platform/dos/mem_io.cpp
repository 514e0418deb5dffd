/*
 * Moves strings and raw bytes between simulated memory and C++ strings, one byte at a time through
 * far pointers with 16-bit offsets.
 */
#include "platform/dos/mem_io.hpp"

namespace pcsim::dos {

std::string read_asciz(Machine& m, FarPtr at, size_t max) {
    std::string out;
    for (size_t i = 0; i < max; ++i) {
        char c = char(m.mem().read8(m.mem().linear(at + uint16_t(i))));
        // Without a NUL in the first max bytes, the string is cut at max.
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

void write_asciz(Machine& m, FarPtr at, std::string_view text) {
    write_bytes(m, at, text);
    // The target needs one byte more than the text.
    m.mem().write8(m.mem().linear(at + uint16_t(text.size())), 0);
}

std::string read_bytes(Machine& m, FarPtr at, size_t count) {
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i) out[i] = char(m.mem().read8(m.mem().linear(at + uint16_t(i))));
    return out;
}

void write_bytes(Machine& m, FarPtr at, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        m.mem().write8(m.mem().linear(at + uint16_t(i)), uint8_t(bytes[i]));
}

}  // namespace pcsim::dos
