/*
 * Checks streams from both sides of the drive: a test writes through the stream and reads the raw
 * host file, or plants bytes on the host and reads them through the stream. Line-end translation
 * is thus judged against the stored bytes. Each test builds its own machine, and the last one also
 * uses drive D: and a hooked INT 24h to provoke failures.
 */
#include "platform/dos/dos_file.hpp"

#include <gtest/gtest.h>

#include "platform/dos/dos_test_support.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

TEST(DosFile, TextModeWritesCrLfAndReadsItBackAsNewlines) {
    DosMachine dm;
    Machine& m = dm.m();
    {
        std::optional<DosFile> f = DosFile::open(m, "C:\\LOG.TXT", "w");
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->puts("^S|field|09:05:07|01\n"));
        EXPECT_TRUE(f->printf("%s\n\n", "text"));
        EXPECT_TRUE(f->close());
    }
    EXPECT_EQ(testing::read_host_file(dm.host("c/LOG.TXT")), "^S|field|09:05:07|01\r\ntext\r\n\r\n");
    {
        std::optional<DosFile> f = DosFile::open(m, "C:\\LOG.TXT", "a");
        ASSERT_TRUE(f);
        // Moves to the front on purpose: if the write honoured this position, the six bytes of
        // "more" CR LF would replace "^S|fie".
        f->seek(0, SeekFrom::start);
        EXPECT_TRUE(f->puts("more\n")) << "append mode writes at the end wherever the position was";
    }
    EXPECT_EQ(testing::read_host_file(dm.host("c/LOG.TXT")), "^S|field|09:05:07|01\r\ntext\r\n\r\nmore\r\n");
    std::optional<DosFile> r = DosFile::open(m, "C:\\LOG.TXT", "rt");
    ASSERT_TRUE(r);
    std::vector<std::string> lines;
    // The "\n" stays in the string, so the blank line comes back as "\n", and only a false return
    // ends the loop.
    for (std::string l; r->gets(l, 100);) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"^S|field|09:05:07|01\n", "text\n", "\n", "more\n"}));
    EXPECT_TRUE(r->eof());
    EXPECT_FALSE(r->error());
}

TEST(DosFile, ReadsStopAtCtrlZInTextModeAndBinaryKeepsEverything) {
    DosMachine dm;
    Machine& m = dm.m();
    // The literal is split because "\x1Aafter" would take the a and f as further hex digits. The
    // count is 7 bytes through ^Z plus 5 for "after".
    testing::write_host_file(dm.host("c/Z.TXT"), std::string("a\r\nb\rc\x1A"
                                                             "after",
                                                             12));
    struct Case {
        const char* mode;
        // Only the CR before an LF disappears in text mode; the lone one between b and c is kept.
        std::string read;
    } cases[] = {{"r", "a\nb\rc"},
                 {"rb", std::string("a\r\nb\rc\x1A"
                                    "after",
                                    12)}};
    for (const Case& c : cases) {
        std::optional<DosFile> f = DosFile::open(m, "C:\\Z.TXT", c.mode);
        ASSERT_TRUE(f);
        std::string got;
        for (int ch; (ch = f->getc()) >= 0;) got.push_back(char(ch));
        EXPECT_EQ(got, c.read) << c.mode;
        EXPECT_TRUE(f->eof());
        // Length counts stored bytes in both modes, including the CR and what follows ^Z.
        EXPECT_EQ(f->length(), 12);
    }
}

TEST(DosFile, GetsCutsLongLinesAndTellFollowsTheStream) {
    DosMachine dm;
    Machine& m = dm.m();
    testing::write_host_file(dm.host("c/L.TXT"), "0123456789\r\nxy\r\n");
    std::optional<DosFile> f = DosFile::open(m, "C:\\L.TXT", "r");
    ASSERT_TRUE(f);
    std::string l;
    // As with fgets, a limit of 5 yields four bytes.
    ASSERT_TRUE(f->gets(l, 5));
    EXPECT_EQ(l, "0123");
    // Reads are buffered, so this must be the place the caller has reached and not how far DOS has
    // read.
    EXPECT_EQ(f->tell(), 4);
    ASSERT_TRUE(f->gets(l, 100));
    EXPECT_EQ(l, "456789\n");
    // Ten digits plus CR and LF make 12, though the caller saw a single "\n" for the pair.
    EXPECT_EQ(f->tell(), 12);
    ASSERT_TRUE(f->seek(0, SeekFrom::start));
    // Bytes buffered before the seek must not be handed out: without dropping them, 'x' would come
    // next.
    EXPECT_EQ(f->getc(), '0');
}

TEST(DosFile, OpenFailuresAndWriteErrorsAreReported) {
    DosMachine dm;  // D: is write-protected
    Machine& m = dm.m();
    DosError e = DosError::none;
    EXPECT_FALSE(DosFile::open(m, "C:\\NONE.TXT", "r", &e));
    EXPECT_EQ(e, DosError::file_not_found);
    EXPECT_FALSE(DosFile::open(m, "C:\\X.TXT", "q", &e));
    // AL = 3 tells DOS to fail the call, so the open returns an error to compare. The hook has to
    // be in place before the open that raises the critical error.
    Hook h = m.hook_vector(0x24, [](Regs& r, const Chain&) { r.set_al(3); });
    EXPECT_FALSE(DosFile::open(m, "D:\\LOG.TXT", "a", &e));
    EXPECT_EQ(e, err::fail_on_int24);
    // Leaves an empty file behind, so that the read-only open below has something to find.
    std::optional<DosFile> ro = DosFile::open(m, "C:\\R.TXT", "w");
    ASSERT_TRUE(ro);
    ro->close();
    std::optional<DosFile> rd = DosFile::open(m, "C:\\R.TXT", "r");
    EXPECT_FALSE(rd->puts("x"));
    EXPECT_TRUE(rd->error());
    EXPECT_EQ(rd->last_error(), DosError::access_denied);
    DosFile out = DosFile::from_handle(m, 1);
    EXPECT_TRUE(out.puts("to the screen\n"));
    EXPECT_EQ(testing::screen_row(m, 0), "to the screen");
    m.unhook(h);
}

}  // namespace
}  // namespace pcsim::dos
