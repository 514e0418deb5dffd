#pragma once
// The two ROMs: the BIOS at F0000h and the advanced BIOS at E0000h, each 64 KB whose 16-bit words sum
// to 0 through a fix-up word.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pcsim {

class Machine;
class Memory;
class Profile;

// A ROM segment being built: read from memory, changed, its checksum fixed, stored back.
class RomImage {
  public:
    explicit RomImage(uint16_t seg) : seg_(seg), bytes_(0x10000, 0) {}
    uint16_t seg() const { return seg_; }
    void fill(uint8_t v) { std::fill(bytes_.begin(), bytes_.end(), v); }
    void load(const Memory& mem);
    void store(Memory& mem) const;
    void put(uint16_t off, std::span<const uint8_t> bytes);
    void put_text(uint16_t off, std::string_view text);
    void put8(uint16_t off, uint8_t v) { bytes_[off] = v; }
    void put16(uint16_t off, uint16_t v);
    uint8_t at(uint16_t off) const { return bytes_[off]; }
    // Sets the word at `fix_off` (even) so that the segment's words sum to 0.
    void fix_checksum(uint16_t fix_off);

  private:
    uint16_t seg_;
    std::vector<uint8_t> bytes_;
};

// The 16-bit sum of the 32768 words of a 64 KB segment.
uint16_t rom_word_sum(const Memory& mem, uint16_t seg);

// Fixes the BIOS ROM's checksum again after a later change to it (built-in stubs written outside
// their standard place, tables added by other parts of the platform).
void fix_bios_rom_checksum(Machine& m);

// Power-on: the built-in stubs, the tables, the fonts and the identification bytes of both ROMs.
void build_roms(Machine& m);

// The identification bytes of the profile: "EISA", the maker's name, the machine and model bytes, the
// BIOS date and the version text that the word at F000:C03C points at. F000:00F8 and F000:FFEA, which
// other makers' machines mark, stay 0.
void add_identification(RomImage& bios, const Profile& profile);
// Refuses a [machine] section that add_identification would refuse; changes nothing.
void check_identification(const Profile& profile);
// The fixed-disk drive tables of BIOS drives 80h and 81h (fixed_disk.cpp).
void add_fixed_disk_tables(RomImage& bios, Machine& m);

// The 8x8 glyphs of the 256 characters, 8 bytes each, from the console fonts that the screen uses;
// blank glyphs when no font is installed.
std::array<uint8_t, 2048> rom_font_8x8();

}  // namespace pcsim
