/*
 * Checks path resolution with a table of inputs, each giving either an error or the resolved path
 * in text form, and with two separate tests for the length limit and for a current directory that
 * does not parse. The table runs with drive 2 (C:) as the current one and a fixed current
 * directory per drive, so relative cases have a known base.
 */
#include "platform/storage/dos_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace pcsim::storage {
namespace {

struct PathCase {
    const char* text;
    LastComponent last;
    DosError error;
    const char* resolved;  // format_dos_path of the result when error is none
};

// Current drive C:, whose current directory is \WORK\SUB; A: is at its root, B: in \DATA.
std::string current_directory(uint8_t drive) {
    // Keyed by drive number as the resolver passes it: 0 is A:, 1 is B:, 2 is C:.
    static const std::map<uint8_t, std::string> dirs = {{0, ""}, {1, "\\DATA"}, {2, "\\WORK\\SUB"}};
    const auto it = dirs.find(drive);
    return it == dirs.end() ? "" : it->second;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase; a failing case then shows its path text.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ResolveDosPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ResolveDosPath, Table) {
    const PathCase& c = GetParam();
    const DosPathResult r = resolve_dos_path(c.text, 2, current_directory, c.last);
    EXPECT_EQ(r.error, c.error) << c.text;
    // The path is compared only when success was both expected and reported; in the error rows the
    // last field is a filler.
    if (c.error == DosError::none && r.error == DosError::none) {
        EXPECT_EQ(format_dos_path(r.path), c.resolved) << c.text;
    }
}

constexpr auto N = LastComponent::name;
constexpr auto P = LastComponent::pattern;
constexpr DosError ok = DosError::none;
constexpr DosError e2 = DosError::file_not_found;
constexpr DosError e3 = DosError::path_not_found;

// "..\..\X" pops SUB and WORK and lands at C:\X, while one more ".." finds the list empty and
// gives 3. "A:X:Y" loses only its first two characters, so the second colon is part of a bad final
// name and gives 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveDosPath,
    ::testing::Values(
        // Absolute and relative, drives, both separators.
        PathCase{"A:\\DIR\\..\\FILE.TXT", N, ok, "A:\\FILE.TXT"},
        PathCase{"FILE.TXT", N, ok, "C:\\WORK\\SUB\\FILE.TXT"}, PathCase{"..\\X", N, ok, "C:\\WORK\\X"},
        PathCase{"..\\..\\X", N, ok, "C:\\X"}, PathCase{"\\X", N, ok, "C:\\X"},
        PathCase{"a:/dir/file.txt", N, ok, "A:\\DIR\\FILE.TXT"}, PathCase{"B:FILE", N, ok, "B:\\DATA\\FILE"},
        PathCase{"B:..\\FILE", N, ok, "B:\\FILE"}, PathCase{"A:", N, ok, "A:\\"},
        PathCase{"C:", N, ok, "C:\\WORK\\SUB"}, PathCase{"A:\\", N, ok, "A:\\"},
        PathCase{"\\", N, ok, "C:\\"}, PathCase{".", N, ok, "C:\\WORK\\SUB"},
        PathCase{"..", N, ok, "C:\\WORK"}, PathCase{".\\.\\X", N, ok, "C:\\WORK\\SUB\\X"},
        PathCase{"A:\\DIR\\", N, ok, "A:\\DIR"}, PathCase{"A:\\DIR\\SUB\\..\\..\\..\\X", N, e3, ""},
        PathCase{"A:\\..", N, e3, ""}, PathCase{"..\\..\\..\\X", N, e3, ""},
        PathCase{"longdirname\\x", N, ok, "C:\\WORK\\SUB\\LONGDIRN\\X"},
        // Bad characters: 3 in a directory, 2 in the final name.
        PathCase{"A:\\B+D\\FILE", N, e3, ""}, PathCase{"A:\\DIR\\F+LE", N, e2, ""},
        PathCase{"A:\\DIR\\*.TXT", N, e2, ""}, PathCase{"A:\\D?R\\X", P, e3, ""},
        PathCase{"A:\\DIR\\A.B.C", N, e2, ""}, PathCase{"", N, e3, ""}, PathCase{"1:\\X", N, e3, ""},
        PathCase{"A:\\\\X", N, e3, ""}, PathCase{"A:\\DIR\\\\X", N, e3, ""},
        PathCase{"A:\\DIR\\\\", N, e3, ""}, PathCase{"A:X:Y", N, e2, ""},
        // Patterns.
        PathCase{"A:\\DIR\\*.*", P, ok, "A:\\DIR\\????????.???"},
        PathCase{"*.cfg", P, ok, "C:\\WORK\\SUB\\????????.CFG"},
        PathCase{"A:\\SETUPDIS.K", P, ok, "A:\\SETUPDIS.K"}, PathCase{"A:\\DIR\\..", P, ok, "A:\\DIR\\.."},
        PathCase{"A:\\DIR\\.", P, ok, "A:\\DIR\\."},
        PathCase{"A:\\DIR\\..\\*.*", P, ok, "A:\\????????.???"}));

TEST(ResolveDosPathLimits, RefusesPathsLongerThanDosBuffers) {
    // Each step adds 9 characters to the 2 of "A:", so the loop stops after 13 components at 119.
    // One more makes 128, just over the limit of 127.
    std::string path = "A:";
    while (path.size() + 9 <= kMaxPathLength) path += "\\ABCDEFGH";
    EXPECT_EQ(resolve_dos_path(path, 0, current_directory).error, DosError::none) << path.size();
    path += "\\ABCDEFGH";
    EXPECT_EQ(resolve_dos_path(path, 0, current_directory).error, DosError::path_not_found);
}

TEST(ResolveDosPathLimits, RefusesABrokenCurrentDirectory) {
    const auto broken = [](uint8_t) { return std::string("\\A+B"); };
    EXPECT_EQ(resolve_dos_path("FILE", 0, broken).error, DosError::path_not_found);
    // A path from the root does not ask for the current directory, so the broken one does no harm.
    EXPECT_EQ(resolve_dos_path("\\FILE", 0, broken).error, DosError::none);
}

}  // namespace
}  // namespace pcsim::storage
