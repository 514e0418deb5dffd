#pragma once
// The two programs the i860 board runs, as the COFF files the board's test module carries: the
// reset program, whose text goes into the shadow the i860 starts from, and the main program, which
// the reset program starts in a buffer whose address it is patched with. The board recognises each
// by its text.
//
// File layout (little-endian): a 20-byte header (magic 014Dh, one section, the optional header's
// size at 16, flags at 18 with bit 1: no unresolved references), a 28-byte optional header, one
// 40-byte section header (physical address at 8, size at 16, data offset at 20, flags at 36 with
// bit 5: text), then the text.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcsim::i860 {

inline constexpr uint16_t kCoffMagic = 0x014D;
inline constexpr uint16_t kCoffFlagExecutable = 0x0002;  // no unresolved external references
inline constexpr uint32_t kSectionText = 0x0020;
inline constexpr size_t kFileHeaderBytes = 20, kOptionalHeaderBytes = 28, kSectionHeaderBytes = 40;
inline constexpr size_t kTextOffset = kFileHeaderBytes + kOptionalHeaderBytes + kSectionHeaderBytes;
// Offsets in the file header and the section header.
inline constexpr size_t kOptionalSizeAt = 16, kFlagsAt = 18;
inline constexpr size_t kSectionAddressAt = 8, kSectionSizeAt = 16, kSectionDataAt = 20, kSectionFlagsAt = 36;

inline constexpr uint32_t kResetAddress = 0xFFFFFF00;  // where the i860 starts
inline constexpr size_t kResetTextBytes = 96, kMainTextBytes = 1056;
// The reset program's bytes that carry the main program's address: bits 0-7, 8-15, 16-23, 24-31.
inline constexpr size_t kResetPatch[4] = {0x10, 0x11, 0x14, 0x15};

std::span<const uint8_t> reset_image();  // RESET.OUT
std::span<const uint8_t> main_image();   // I860.OUT
std::span<const uint8_t> reset_text();
std::span<const uint8_t> main_text();

}  // namespace pcsim::i860
