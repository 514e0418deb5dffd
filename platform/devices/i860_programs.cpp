/*
 * Builds the two COFF files at compile time and hands out views of them or of their text alone.
 * coff_file() writes the headers, then fills the text with a tag and a sequence fixed by the seed,
 * so the bytes are the same in each build. The board compares memory with these texts, so a new
 * tag, seed or size changes what it accepts.
 */
#include "platform/devices/i860_programs.hpp"

#include <array>

namespace pcsim::i860 {

namespace {

template <size_t N>
constexpr void put16(std::array<uint8_t, N>& f, size_t at, uint16_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}

template <size_t N>
constexpr void put32(std::array<uint8_t, N>& f, size_t at, uint32_t v) {
    put16(f, at, uint16_t(v));
    put16(f, at + 2, uint16_t(v >> 16));
}

// A file of one text section: a name tag, then words from a seeded sequence.
template <size_t Text>
constexpr std::array<uint8_t, kTextOffset + Text> coff_file(const char* tag, uint32_t seed,
                                                            uint32_t address) {
    // Zero-filled, so header fields that are not set below read as 0.
    std::array<uint8_t, kTextOffset + Text> f{};
    put16(f, 0, kCoffMagic);
    put16(f, 2, 1);  // sections
    put16(f, kOptionalSizeAt, kOptionalHeaderBytes);
    put16(f, kFlagsAt, 0x0001 | kCoffFlagExecutable);  // relocations stripped, executable
    const size_t opt = kFileHeaderBytes;
    put16(f, opt, 0x010B);
    put32(f, opt + 4, Text);      // text size
    put32(f, opt + 16, address);  // entry
    put32(f, opt + 20, address);  // text start
    const size_t sec = kFileHeaderBytes + kOptionalHeaderBytes;
    const char name[] = ".text";
    for (size_t i = 0; i < 5; ++i) f[sec + i] = uint8_t(name[i]);
    put32(f, sec + kSectionAddressAt, address);
    put32(f, sec + 12, address);
    put32(f, sec + kSectionSizeAt, Text);
    // The text follows the three headers directly: 20 + 28 + 40 = 88.
    put32(f, sec + kSectionDataAt, kTextOffset);
    put32(f, sec + kSectionFlagsAt, kSectionText);
    size_t i = 0;
    for (; tag[i] && i < Text; ++i) f[kTextOffset + i] = uint8_t(tag[i]);
    // The seed must not be 0: the shifts and XORs would then keep x at 0 and each byte after the
    // tag would be 0.
    uint32_t x = seed;
    for (; i < Text; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        f[kTextOffset + i] = uint8_t(x >> 8);
    }
    return f;
}

constexpr auto kReset = coff_file<kResetTextBytes>("i860 reset", 0x2468ACE1u, kResetAddress);
// The address is 0 because the load address is chosen later and reaches the reset program through
// its patch bytes.
constexpr auto kMain = coff_file<kMainTextBytes>("i860 board check", 0x13579BDFu, 0);

}  // namespace

std::span<const uint8_t> reset_image() {
    return kReset;
}
std::span<const uint8_t> main_image() {
    return kMain;
}
std::span<const uint8_t> reset_text() {
    return reset_image().subspan(kTextOffset, kResetTextBytes);
}
std::span<const uint8_t> main_text() {
    return main_image().subspan(kTextOffset, kMainTextBytes);
}

}  // namespace pcsim::i860
