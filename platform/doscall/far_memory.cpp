#include "platform/doscall/far_memory.hpp"

#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {

void copy_to_far(FarPtr at, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) pokeb(at + uint16_t(i), bytes[i]);
}

void copy_from_far(FarPtr at, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = peekb(at + uint16_t(i));
}

void put_asciz(FarPtr at, std::string_view text) {
    copy_to_far(at, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    pokeb(at + uint16_t(text.size()), 0);
}

std::string get_asciz(FarPtr at, size_t max) {
    std::string out;
    for (size_t i = 0; i < max; ++i) {
        char c = char(peekb(at + uint16_t(i)));
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

}  // namespace pcsim::doscall
