/*
 * Checks a COFF image and copies its first section into memory. Header fields are read through
 * bounds-checked helpers, the section is measured against the image and its destination, and only
 * then are bytes written, so a refused image leaves memory untouched.
 */
#include "modules/i86_tst/i86coff.hpp"

#include "modules/i86_tst/i86msg.hpp"
#include "platform/machine/program_io.hpp"

namespace {

uint16_t u16(std::span<const uint8_t> f, size_t at) {
    // A field past the end reads as 0, so an empty image fails on its magic number.
    return at + 2 <= f.size() ? uint16_t(f[at] | f[at + 1] << 8) : 0;
}

uint32_t u32(std::span<const uint8_t> f, size_t at) {
    return u16(f, at) | uint32_t(u16(f, at + 2)) << 16;
}

constexpr size_t kFileHeader = 20, kSectionHeader = 40;

// Where the i860's address `a` is reached from the system: segment (bits 16-19 on top) and offset.
pcsim::FarPtr system_address(uint32_t a) {
    // FFFFFF10h becomes 000FF710h, which is F000:F710.
    if ((a & 0xFFFFFF00u) == 0xFFFFFF00u) a = 0x000FF700u | (a & 0xFF);
    return {uint16_t((a >> 4) & 0xF000), uint16_t(a)};
}

}  // namespace

const char* i86_coff_load(std::span<const uint8_t> image, uint32_t load, size_t room,
                          const char* const* msgs) {
    uint16_t magic = u16(image, 0);
    if (magic != 0x014D && magic != 0x014C) return msgs[kMsgBadMagic];
    if (!(u16(image, 18) & 0x0002)) return msgs[kMsgUnresolved];
    const size_t header = kFileHeader + u16(image, 16);
    if (header + kSectionHeader > image.size() || !(u32(image, header + 36) & 0x0020))
        return msgs[kMsgNotExecutable];
    const uint32_t address = u32(image, header + 8), size = u32(image, header + 16),
                   data = u32(image, header + 20);
    // Subtracting after the first test avoids the overflow that data + size could have.
    if (data > image.size() || size > image.size() - data) return msgs[kMsgNotExecutable];
    if (load == 0) {
        load = address;
        bool in_shadow = load >= kI86ShadowAddress && load - kI86ShadowAddress <= kI86ShadowBytes;
        room = in_shadow ? kI86ShadowBytes - (load - kI86ShadowAddress) : 0;
    }
    if (size > room) return msgs[kMsgNotExecutable];
    for (uint32_t i = 0; i < size; ++i) pcsim::pokeb(system_address(load + i), image[data + i]);
    return nullptr;
}
