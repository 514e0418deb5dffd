/*
 * Checks find-first and find-next on one tree of files, built through the file services on a FAT
 * image at A: or a host directory at C:. The first test gathers complete searches into lists and
 * compares them for many patterns and attribute masks. The second makes the calls through INT 21h,
 * with the pattern and the DTA in simulated memory, and reads the record back from there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/host_dir_fs.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;
namespace attr = storage::attr;

// Runs one search to its end. The record carries the search state from call to call, so the same
// one goes to every find_next. The loop stops at the first error, which `last` hands back: an
// empty list alone does not tell a search without matches from a bad path.
std::vector<std::string> names(Machine& m, std::string_view pattern, uint8_t search_attr,
                               DosError* last = nullptr) {
    std::vector<std::string> out;
    FindData d{};
    DosError e = find_first(m, pattern, search_attr, d);
    while (e == DosError::none) {
        out.emplace_back(d.name);
        e = find_next(m, d);
    }
    if (last) *last = e;
    return out;
}

// One tree on a FAT image labelled SETUPDISK (A:) and on a host directory with the same label (C:).
class Find : public ::testing::TestWithParam<char> {
  protected:
    Find() : dm(make()) {
        // C: takes its label from this host file, while the label of A: comes with its drive
        // entry.
        testing::write_host_file(dm.host(std::string("c/") + storage::kHostLabelFileName), "SETUPDISK");
        Machine& mm = m();
        // The attributes are set after the close because creating a file adds the archive bit;
        // NOARCH.TXT could not be made with create_file alone.
        auto file = [&](std::string_view name, uint8_t a) {
            Result<uint16_t> h = create_file(mm, p(name));
            ASSERT_TRUE(h.ok()) << name;
            close_handle(mm, h.value);
            ASSERT_EQ(set_attributes(mm, p(name), a), DosError::none) << name;
        };
        file("PLAIN.TXT", attr::archive);
        file("NOARCH.TXT", 0);
        file("RO.TXT", attr::read_only);
        file("HIDDEN.TXT", attr::hidden);
        file("SYSTEM.SYS", attr::system);
        file("BOTH.SYS", attr::hidden | attr::system);
        EXPECT_EQ(make_dir(mm, p("SUBDIR")), DosError::none);
        file("SUBDIR\\INNER.TXT", attr::archive);
    }
    // Static, because the constructor calls it before the machine member exists.
    static std::vector<testing::DriveSpec> make() {
        return {{'A', "image", "a.img", 1440, false, "", "SETUPDISK"},
                {'C', "dir", "c", 0, false, "boot = true\n"}};
    }
    Machine& m() { return dm.m(); }
    std::string p(std::string_view rest) const {
        return std::string(1, GetParam()) + ":\\" + std::string(rest);
    }
    DosMachine dm;
};

TEST_P(Find, AttributesChooseWhatIsFound) {
    struct Case {
        std::string pattern;
        uint8_t attr;
        std::vector<std::string> found;
    } cases[] = {
        {"*.*", 0x00, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT"}},
        {"*.*", attr::read_only | attr::archive, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT"}},
        {"*.*", attr::hidden, {"HIDDEN.TXT", "NOARCH.TXT", "PLAIN.TXT", "RO.TXT"}},
        {"*.*", attr::system, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.SYS"}},
        {"*.*",
         attr::hidden | attr::system,
         {"BOTH.SYS", "HIDDEN.TXT", "NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.SYS"}},
        {"*.*", attr::directory, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SUBDIR"}},
        {"*.*", attr::volume, {"SETUPDIS.K"}},
        {"*.SYS", 0x16, {"BOTH.SYS", "SYSTEM.SYS"}},
        {"????.TXT", 0x16, {"RO.TXT"}},
        {"P*.*", 0x00, {"PLAIN.TXT"}},
        {"SUBDIR\\*.*", 0x10, {".", "..", "INNER.TXT"}},
        {"SUBDIR\\*.*", 0x00, {"INNER.TXT"}},
        {"NONE.*", 0x16, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = names(m(), p(c.pattern), c.attr);
        // Both lists are sorted because the order of entries is not part of what is tested.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.found;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.pattern << " attr " << int(c.attr);
    }
    DosError last = DosError::none;
    names(m(), p("NONE.*"), 0, &last);
    EXPECT_EQ(last, DosError::no_more_files);
    names(m(), p("NODIR\\*.*"), 0, &last);
    EXPECT_EQ(last, DosError::path_not_found);
}

TEST_P(Find, TheDtaRecordAndInt21hSearch) {
    FarPtr dta{0x0060, 0x0000};
    set_dta(m(), dta);
    // The pattern starts 64 bytes after the DTA, beyond the 43 bytes of a DOS find record, so the
    // search does not overwrite it.
    FarPtr pattern{0x0060, 0x0040};
    write_asciz(m(), pattern, p("SUBDIR\\INNER.TXT"));
    Regs r;
    r.set_ah(0x4E);
    r.set_cx(0);
    r.ds = pattern.seg;
    r.set_dx(pattern.off);
    m().intr(0x21, r);
    ASSERT_FALSE(r.cf());
    FindData d = load<FindData>(m(), dta);
    EXPECT_STREQ(d.name, "INNER.TXT");
    EXPECT_EQ(d.attr, attr::archive);
    EXPECT_EQ(d.size, 0u);
    // The drive is counted from 1: 1 for A:, 3 for C:.
    EXPECT_EQ(d.state.owner, uint8_t(GetParam() - 'A' + 1)) << "DOS keeps the drive in the reserved bytes";
    // Find-next needs nothing but AH, as its state is in the DTA. The pattern names a single file,
    // so the second call ends with 12h, no more files.
    r = {};
    r.set_ah(0x4F);
    m().intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 0x12);
    r = {};
    r.set_ah(0x2F);
    m().intr(0x21, r);
    EXPECT_EQ((FarPtr{r.es, r.bx()}), dta);
}

INSTANTIATE_TEST_SUITE_P(FatAndHost, Find, ::testing::Values('A', 'C'));

}  // namespace
}  // namespace pcsim::dos
