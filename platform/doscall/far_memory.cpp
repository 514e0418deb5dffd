#include "platform/doscall/far_memory.hpp"

#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {

namespace {

// A run of bytes that neither wraps its segment's offset nor crosses the first megabyte's end moves
// as one block (one delivery point, as a string move); any other goes byte by byte.
bool one_block(FarPtr at, size_t size) {
    return size > 1 && size_t(at.off) + size <= 0x10000 && at.linear() + size <= 0x100000;
}

}  // namespace

void copy_to_far(FarPtr at, std::span<const uint8_t> bytes) {
    if (one_block(at, bytes.size())) {
        pokeb(at, bytes[0]);
        machine().mem().write_block(machine().mem().linear(at) + 1, bytes.subspan(1));
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) pokeb(at + uint16_t(i), bytes[i]);
}

void copy_from_far(FarPtr at, std::span<uint8_t> out) {
    if (one_block(at, out.size())) {
        out[0] = peekb(at);
        machine().mem().read_block(machine().mem().linear(at) + 1, out.subspan(1));
        return;
    }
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
