/*
 * Checks the finished ROM as a program in the machine would see it, through memory reads, vectors
 * and INT 15h. Profiles that differ in one setting are booted and their identification bytes
 * compared, bad version texts must stop the machine from being built, and the word sums of the
 * segments must be zero. The helpers turn ROM bytes into strings and follow the version pointer
 * the way a real reader does.
 */
#include "platform/bios/rom.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bios/bios_test_util.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

// Gives back exactly n characters, NULs included, so a field that was left unwritten can be
// compared with a string of zero bytes.
std::string rom_text(Machine& m, uint16_t off, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(m.mem().read8(0xF0000 + off + uint32_t(i)));
    return s;
}

// The version as the tape module finds it: from the near pointer at F000:C03C, the first 'V' within
// 50 bytes, then the four characters after the next blank.
std::string version_found(Machine& m) {
    uint16_t at = m.mem().read16(0xF0000 + kRomVersionPtr);
    std::string scan = rom_text(m, at, 50);
    size_t v = scan.find('V');
    if (v == std::string::npos) return "";
    // The search starts at the 'V', which skips the blank after "BIOS". In "BIOS Version 1.10" the
    // 'V' is at 5 and the next blank at 12, so the version is read from 13 characters past the
    // pointer.
    size_t blank = scan.find(' ', v);
    if (blank == std::string::npos) return "";
    return rom_text(m, uint16_t(at + blank + 1), 4);
}

struct RomCase {
    const char* name;
    // Text of the test profile and what takes its place in this case.
    const char* from;
    const char* to;
    bool eisa;
    std::string maker;  // the 8 bytes at F000:C050
    uint8_t machine_byte;
    std::string version;
};

// The first row is the baseline; the others each alter one setting and expect the remaining fields
// to stay as they were.
const RomCase kRomCases[] = {
    {"MakersEisaMachine", "", "", true, "KESTRANA", 'b', "1.10"},
    {"MakersMachineWithoutEisa", "eisa = true", "eisa = false", false, "KESTRANA", 'b', "1.10"},
    {"ForeignMachine", "maker = \"KESTRANA\"", "maker = \"\"", true, std::string(8, '\0'), 'b', "1.10"},
    {"OtherModelByte", "model = \"b\"", "model = \"f\"", true, "KESTRANA", 'f', "1.10"},
    {"OtherVersion", "# bios_version = \"1.10\"", "bios_version = \"2.05\"", true, "KESTRANA", 'b', "2.05"},
};

// Test names carry the case rather than its bytes.
void PrintTo(const RomCase& c, std::ostream* os) {
    *os << c.name;
}

class Roms : public ::testing::TestWithParam<RomCase> {};

TEST_P(Roms, SumsAndIdentification) {
    const RomCase& c = GetParam();
    testing::TestMachine tm(testing::virtual_profile(c.from, c.to));
    Machine& m = tm.m();
    // Both BIOS segments must sum to zero whatever the profile put into them, so the correction
    // word has to follow the identification bytes.
    EXPECT_EQ(rom_word_sum(m.mem(), 0xF000), 0);
    EXPECT_EQ(rom_word_sum(m.mem(), 0xE000), 0);
    // Comparing two booleans covers both directions: the mark must be there on an EISA machine and
    // must be missing on any other.
    EXPECT_EQ(rom_text(m, kRomEisaId, 4) == "EISA", c.eisa);
    EXPECT_EQ(rom_text(m, kRomMakerName, 8), c.maker);
    EXPECT_EQ(m.mem().read8(0xF0000 + kRomMachineByte), c.machine_byte);
    EXPECT_EQ(m.mem().read8(0xFFFFE), 0xFC);
    EXPECT_EQ(version_found(m), c.version);
    EXPECT_EQ(rom_text(m, 0x00F8, 2), std::string(2, '\0')) << "not another maker's machine";
    EXPECT_EQ(rom_text(m, 0xFFEA, 4), std::string(4, '\0')) << "not another maker's machine";
    std::string date = rom_text(m, kRomDate, 8);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
}

INSTANTIATE_TEST_SUITE_P(Bios, Roms, ::testing::ValuesIn(kRomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The four values are an empty text, one with a blank inside, one of nine characters where eight
// are the limit, and a bare number instead of a string. The message has to name the key, so that
// the user can find the line in the profile.
TEST(Rom, BadVersionTextsAreRefusedWithTheKey) {
    for (const char* bad : {"\"\"", "\"1 04\"", "\"123456789\"", "104"}) {
        try {
            testing::TestMachine tm(
                testing::virtual_profile("# bios_version = \"1.10\"", std::string("bios_version = ") + bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("machine.bios_version"), std::string::npos) << e.what();
        }
    }
}

TEST(Rom, ChecksumSurvivesLaterStubWritesAndCanBeFixed) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    // Writing the stub keeps the sum at zero by itself; the plain byte write below does not, and
    // needs the explicit fix afterwards.
    m.write_builtin_stub(100);
    EXPECT_EQ(rom_word_sum(m.mem(), 0xF000), 0);
    m.mem().rom_write8(0xF0000 + 0x1234, 0x55);
    EXPECT_NE(rom_word_sum(m.mem(), 0xF000), 0);
    fix_bios_rom_checksum(m);
    EXPECT_EQ(rom_word_sum(m.mem(), 0xF000), 0);
}

TEST(Rom, TablesAndVectors) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    EXPECT_EQ(m.vector(0x43), (FarPtr{0xF000, 0xFA6E}));
    EXPECT_EQ(m.vector(0x1D), (FarPtr{0xF000, kRomVideoParams}));
    // DOS keeps its copy of the diskette table at 0000:0522, the drives' largest sectors per track in byte 4.
    EXPECT_EQ(m.vector(0x1E), (FarPtr{0x0000, 0x0522}));
    // The copy in low memory must match the ROM's table in all 11 bytes.
    for (uint32_t i = 0; i < 11; ++i)
        EXPECT_EQ(m.mem().read8(0x522 + i), m.mem().read8(0xF0000 + kRomDisketteParams + i)) << "byte " << i;
    // The 8x8 glyph of 'A' has dots; the blank has none.
    uint64_t a = 0, blank = 0;
    for (int i = 0; i < 8; ++i) {
        // Any dot in the eight rows leaves a bit set in the sum. The table starts at F000:FA6E and
        // takes 8 bytes per character, so 'A' (65) begins 520 bytes in, at FFC76h.
        a |= m.mem().read8(0xFFA6E + 'A' * 8 + i);
        blank |= m.mem().read8(0xFFA6E + ' ' * 8 + i);
    }
    EXPECT_NE(a, 0u);
    EXPECT_EQ(blank, 0u);
    Regs r = testing::call(m, 0x15, 0xC000);
    EXPECT_FALSE(r.cf());
    // AH=C0h returns ES:BX pointing at the configuration table: a word with the count of bytes
    // that follow, then the model byte at offset 2 and the feature flags at offset 5.
    uint32_t table = FarPtr{r.es, r.bx()}.linear();
    EXPECT_EQ(m.mem().read16(table), 8);
    EXPECT_EQ(m.mem().read8(table + 2), 0xFC);
    EXPECT_EQ(m.mem().read8(table + 5) & 0x10, 0x10) << "INT 09h calls INT 15h AH=4Fh";
}

}  // namespace
}  // namespace pcsim
