// The copy from an option diskette, booted headless with diskettes swapped by the key script: what
// lands on the User Diskette, and what is left alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/test_support.hpp"
#include "tools/pcsim/test_machine_dir.hpp"

namespace {

namespace fs = std::filesystem;
using pcsim::tool::testing::read_host_file;
using pcsim::tool::testing::ScratchMachine;
using pcsim::tool::testing::SpawnResult;
using pcsim::tool::testing::write_host_file;

// Welcome, Configure computer, Copy files from an option diskette; the option diskette; the User
// Diskette when asked for.
constexpr char kCopyFrom[] =
    "Enter Enter Enter\ninsert A: diskettes/%s\nEnter\ninsert A: diskettes/setup\nEnter\n";

// Each test writes a key script, boots the machine with it and then reads the saved screen and the
// diskette directories on the host. The machine is a member, so a test gets its own, and the
// diskettes keep their contents from one boot to the next within that test.
class CfgCopy : public ::testing::Test {
  protected:
    // Puts the diskette's name in place of "%s" and runs the script to its end. The keys in `more`
    // follow the Enter that confirms the User Diskette, so they answer whatever the shell asks
    // after that.
    SpawnResult copy_from(const std::string& diskette, const std::string& more = "") {
        std::string keys = kCopyFrom;
        keys.replace(keys.find("%s"), 2, diskette);
        write_host_file(m.file("keys.txt"), keys + more);
        return m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    }
    std::string setup(const std::string& name) const { return m.file("diskettes/setup/" + name); }
    std::string screen() const { return read_host_file(m.file("screen.txt")); }
    // A diskette of the machine's own.
    void make_diskette(const std::string& name, const std::string& file, const std::string& text) {
        fs::create_directories(m.file("diskettes/" + name));
        write_host_file(m.file("diskettes/" + name + "/" + file), text);
    }
    // Looks for names that begin with "CFGCOPY.", which the copy uses until a file is complete.
    // One left behind means that a copy neither finished nor tidied up.
    void expect_no_temporary_files() const {
        for (const auto& e : fs::directory_iterator(m.file("diskettes/setup")))
            EXPECT_EQ(e.path().filename().string().rfind("CFGCOPY.", 0), std::string::npos) << e.path();
    }
    ScratchMachine m;
};

constexpr char kBoard[] =
    "BOARD\nID = \"KES3001\"\nNAME = \"Kestrana EISA Network Adapter\"\nCATEGORY = \"NET\"\n";
// The same ID as kBoard under a different NAME, so a file with this text clashes by file name but
// belongs to another board.
constexpr char kOtherBoard[] = "BOARD\nID = \"KES3001\"\nNAME = \"Another Board\"\nCATEGORY = \"NET\"\n";

TEST_F(CfgCopy, AFileAndItsIncludesAreCopiedAndACopyOfTheSameAgeIsLeftAlone) {
    // Read before the boot, so the comparison also shows that the source was not changed by the
    // copy.
    const std::string built = read_host_file(m.file("diskettes/option2/!KES3001.CFG"));
    SpawnResult r = copy_from("option2");
    EXPECT_EQ(r.exit_code, 125) << r.err;
    EXPECT_NE(screen().find("Configure Computer"), std::string::npos) << screen();
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), built);
    EXPECT_EQ(read_host_file(setup("KES3001A.OVL")),
              read_host_file(m.file("diskettes/option2/KES3001A.OVL")));
    EXPECT_EQ(read_host_file(setup("KES3001B.OVL")),
              read_host_file(m.file("diskettes/option2/KES3001B.OVL")));
    expect_no_temporary_files();

    // The same again: the target has the same date and time and stays as it is.
    write_host_file(m.file("marker"), "");
    // An equal write time shows that the second copy did not rewrite the target, which equal
    // contents alone could not show. The missing "1KES3001.CFG" shows that the same board was not
    // taken for another one.
    const auto before = fs::last_write_time(setup("!KES3001.CFG"));
    copy_from("option2");
    EXPECT_EQ(fs::last_write_time(setup("!KES3001.CFG")), before);
    EXPECT_FALSE(fs::exists(setup("1KES3001.CFG")));
    expect_no_temporary_files();
}

// The first character of the name gives way: "!KES3001.CFG" is taken by the other board, so the
// new file arrives as "1KES3001.CFG" and the one already there keeps its text.
TEST_F(CfgCopy, AnotherBoardsFileOfTheSameNameGetsANewName) {
    write_host_file(setup("!KES3001.CFG"), kOtherBoard);
    make_diskette("mine", "!KES3001.CFG", kBoard);
    copy_from("mine");
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), kOtherBoard);
    EXPECT_EQ(read_host_file(setup("1KES3001.CFG")), kBoard);
    expect_no_temporary_files();
}

TEST_F(CfgCopy, NoCfgFilesIsToldAndHostileIncludesAreDropped) {
    // The script has no User Diskette, because the shell must stop at the caution before it needs
    // one.
    write_host_file(m.file("keys.txt"), "Enter Enter Enter\ninsert A: diskettes/test\nEnter\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Caution"), std::string::npos) << screen();
    EXPECT_NE(screen().find("No configuration (CFG) files were found"), std::string::npos) << screen();

    // The INCLUDE line mixes a parent path, a path on another drive, a wildcard, "." and ".." with
    // one plain name. Only the plain name may be copied, and the CFG file itself must still
    // arrive.
    make_diskette("hostile", "!KES3001.CFG",
                  std::string(kBoard) + "INCLUDE = \"..\\\\UP.OVL C:\\\\AUTOEXEC.BAT *.OVL . .. OK.OVL\"\n");
    write_host_file(m.file("diskettes/hostile/OK.OVL"), "fine");
    // The file exists in the diskette's root, so the test would also fail if the directory part
    // were merely cut off and the rest copied.
    write_host_file(m.file("diskettes/hostile/UP.OVL"), "up");
    copy_from("hostile");
    EXPECT_EQ(read_host_file(setup("OK.OVL")), "fine");
    EXPECT_FALSE(fs::exists(setup("UP.OVL")));
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")).substr(0, 5), "BOARD");
}

// Covers the other menu item, where the user marks files in a list, and shows that the includes of
// a marked file come along without being marked.
TEST_F(CfgCopy, TheLibraryCopiesTheMarkedFilesAndAsksAboutADuplicate) {
    // Welcome, Configure computer, the library item; the library; the first file marked, Ok; the
    // User Diskette when asked for.
    const std::string pick = "Enter Enter Down Enter\ninsert A: diskettes/option2\nEnter \" \" Enter\n";
    write_host_file(m.file("keys.txt"), pick + "insert A: diskettes/setup\nEnter\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")),
              read_host_file(m.file("diskettes/option2/!KES3001.CFG")));
    EXPECT_TRUE(fs::exists(setup("KES3001A.OVL")));

    // Again: the copy there has the same date, and the user is asked.
    write_host_file(m.file("keys.txt"), pick + "insert A: diskettes/setup\nEnter\n");
    // The User Diskette still holds the first run's files, so the same keys now lead to the
    // question about duplicates and the script ends there.
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Duplicate File Names"), std::string::npos) << screen();
    EXPECT_NE(screen().find("has the same date and time or is a newer"), std::string::npos) << screen();
    expect_no_temporary_files();
}

// The boards are chosen so that the two orders differ: by name they run Alpha, Mid, Zeta, and by
// file ID AAA, BBB, CCC. The first case expects the order by name without any extra keys, the
// second changes the order, and the last two filter the list.
TEST_F(CfgCopy, TheLibraryListSortsByFileIdAndFiltersByBoardType) {
    make_diskette("lib", "!AAA0001.CFG", "ID=\"AAA0001\"\nNAME=\"Zeta Video\"\nCATEGORY=\"VID\"\n");
    make_diskette("lib", "!BBB0002.CFG", "ID=\"BBB0002\"\nNAME=\"Alpha Net\"\nCATEGORY=\"NET\"\n");
    make_diskette("lib", "#CCC0003.CFG", "ID=\"CCC0003\"\nNAME=\"Mid Thing\"\nCATEGORY=\"XYZ\"\n");
    // The ID inside does not match the file name, so this entry must stay out of the list in each
    // of the cases.
    make_diskette("lib", "!DDD0004.CFG", "ID=\"DDD9999\"\nNAME=\"Wrong Id\"\nCATEGORY=\"NET\"\n");
    const std::string open = "Enter Enter Down Enter\ninsert A: diskettes/lib\nEnter ";
    struct Case {
        const char* keys;
        std::vector<const char*> rows;
    } cases[] = {
        {"", {"!BBB0002.CFG  Alpha Net", "#CCC0003.CFG  Mid Thing", "!AAA0001.CFG  Zeta Video"}},
        {"Tab Tab Enter Down Enter",
         {"!AAA0001.CFG  Zeta Video", "!BBB0002.CFG  Alpha Net", "#CCC0003.CFG  Mid Thing"}},
        {"Tab Tab Enter Down Down Enter Down Down Down Enter", {"!BBB0002.CFG  Alpha Net"}},
        {"Tab Tab Enter Down Down Enter Down Down Down Down Down Down Down Down Enter",
         {"#CCC0003.CFG  Mid Thing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        write_host_file(m.file("keys.txt"), open + c.keys + "\n");
        m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
        // The search for a row starts where the previous row was found, so the rows must appear in
        // the order given and not merely be present.
        size_t at = 0;
        for (const char* row : c.rows) {
            at = screen().find(row, at);
            ASSERT_NE(at, std::string::npos) << row << "\n" << screen();
        }
        EXPECT_EQ(screen().find("Wrong Id"), std::string::npos) << "an ID that is not its file's";
        // The cases with one row are the filtered ones. The video board belongs to neither filter,
        // so seeing it would mean that the list was not narrowed.
        if (c.rows.size() == 1) {
            EXPECT_EQ(screen().find("Zeta Video"), std::string::npos) << screen();
        }
    }
}

// Follows one index through three states: damaged, so it is rebuilt; current, so it is trusted
// over the files; and absent, so the files are read and no index is written.
TEST_F(CfgCopy, AStaleIndexIsRewrittenAndACurrentOneIsRead) {
    make_diskette("lib", "!BBB0002.CFG", "ID=\"BBB0002\"\nNAME=\"Alpha Net\"\nCATEGORY=\"NET\"\n");
    make_diskette("lib", "!AAA0001.CFG", "ID=\"AAA0001\"\nNAME=\"Video\"\nCATEGORY=\"vid\"\n");
    write_host_file(m.file("diskettes/lib/!!CFG.NDX"), "damaged");
    const std::string keys = "Enter Enter Down Enter\ninsert A: diskettes/lib\nEnter\n";
    write_host_file(m.file("keys.txt"), keys);
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    // Two entries in search order, lines 25 wide (the longest NAME, 9, plus 16).
    std::string want = std::string("\x02\x00\x19\x00", 4) + std::string("\x10\x00\x00\x02", 4);
    // The entries follow the directory's search order, which the host decides. The test takes that
    // order from the index itself and then checks the remaining bytes exactly.
    const bool bbb_first = read_host_file(m.file("diskettes/lib/!!CFG.NDX")).find("!BBB") <
                           read_host_file(m.file("diskettes/lib/!!CFG.NDX")).find("!AAA");
    // The name takes 12 characters, the gap 2, the padded NAME 9, then a space and a newline: 25
    // in all, the width in the header. "Video" gets four spaces to reach 9.
    const std::string bbb = "!BBB0002.CFG  Alpha Net\x20\n", aaa = "!AAA0001.CFG  Video    \x20\n";
    if (bbb_first) {
        want += bbb + aaa;
    } else {
        // With the entries the other way round, the two-byte halves of the second group change
        // places along with the lines. The explicit lengths keep the zero bytes, at which a plain
        // C string would end.
        want = std::string("\x02\x00\x19\x00", 4) + std::string("\x00\x02\x10\x00", 4) + aaa + bbb;
    }
    want += std::string(1, '\0');
    EXPECT_EQ(read_host_file(m.file("diskettes/lib/!!CFG.NDX")), want);

    // The index is current now: a NAME changed behind its back is not seen.
    write_host_file(m.file("diskettes/lib/!AAA0001.CFG"),
                    "ID=\"AAA0001\"\nNAME=\"Changed\"\nCATEGORY=\"VID\"\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("!AAA0001.CFG  Video"), std::string::npos) << screen();

    // Without an index every file is read, and none is made.
    fs::remove(m.file("diskettes/lib/!!CFG.NDX"));
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("!AAA0001.CFG  Changed"), std::string::npos) << screen();
    EXPECT_FALSE(fs::exists(m.file("diskettes/lib/!!CFG.NDX")));
}

TEST_F(CfgCopy, TheLibraryDiskettesIndexIsCurrentAndLanguageChoosesItsDirectory) {
    const std::string keys = "Enter Enter Down Enter\ninsert A: diskettes/cfglib\nEnter\n";
    write_host_file(m.file("keys.txt"), keys);
    // Read before the boot, so the later comparison can show that a current index is left alone.
    const std::string index = read_host_file(m.file("diskettes/cfglib/US/!!CFG.NDX"));
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Path  A:\\US\\*.CFG"), std::string::npos) << screen();
    EXPECT_NE(screen().find("!ACE1001.CFG  Ace Dual Serial Adapter"), std::string::npos) << screen();
    EXPECT_EQ(read_host_file(m.file("diskettes/cfglib/US/!!CFG.NDX")), index) << "current: not rewritten";

    fs::remove(m.file("diskettes/setup/AUTOEXEC.BAT"));
    // Only the LANGUAGE setting on the boot diskette decides the directory: the library diskette
    // and the keys are the same in both boots, yet the second one lists DEUTSCH.
    write_host_file(m.file("diskettes/setup/AUTOEXEC.BAT"), "@ECHO OFF\r\nSET LANGUAGE=de\r\nLNCHR\r\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Path  A:\\DEUTSCH\\*.CFG"), std::string::npos) << screen();
    EXPECT_NE(screen().find("Ace Zweifach-Seriell-Adapter"), std::string::npos) << screen();
}

// The library dialog on the CFG library diskette with a path typed into its path field.
std::string typed_path(const std::string& before, const std::string& text, const std::string& after) {
    // Keys in `before` act on the list and those in `after` on the path field once the text is
    // typed. A `before` that is not empty must end with a space, since the next key name is joined
    // directly to it.
    std::string keys =
        "Enter Enter Down Enter\ninsert A: diskettes/cfglib\nEnter " + before + "Shift+Tab Home";
    // Empties the field from its start, so the path shown there may have at most 40 characters.
    for (int i = 0; i < 40; ++i) keys += " Del";
    keys += " \"";
    for (char c : text) keys += c == '\\' ? std::string("\\\\") : std::string(1, c);  // doubled in quotes
    return keys + "\" " + after + "\n";
}

// Each case starts from the list of A:\US\*.CFG. The first four move the list, including one typed
// in lower case; the next three are refused for an invalid drive, a missing parent directory and a
// changed extension. A well-formed name that does not exist gets a message of its own, and marked
// files bring a caution before the directory is left.
TEST_F(CfgCopy, TypedPathsMoveTheLibraryListOrAreRefused) {
    struct Case {
        const char* before;
        const char* text;
        const char* after;
        std::vector<const char*> shown;
    } cases[] = {
        {"", "..", "Enter", {"Path  A:\\*.CFG", "No matching files were found."}},
        {"", "..\\DEUTSCH", "Enter", {"Path  A:\\DEUTSCH\\*.CFG", "Ace Zweifach-Seriell-Adapter"}},
        {"", "\\DEUTSCH\\!ACE1001.CFG", "Tab", {"Path  A:\\DEUTSCH\\*.CFG", "Ace Zweifach-Seriell-Adapter"}},
        {"", "b:\\", "Enter", {"Path  B:\\*.CFG", "No matching files were found."}},
        {"", "Q:\\", "Enter", {"Warning", "When attempting to change the"}},
        {"", "\\NODIR\\SUB\\*.CFG", "Enter", {"Warning", "When attempting to change the"}},
        {"", "\\US\\*.TXT", "Enter", {"The current file name extension"}},
        {"", "\\US\\!NOPE.CFG", "Enter", {"The file name specified does"}},
        {"\" \" ", "..", "Enter", {"Caution", "The marked files in the current"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_host_file(m.file("keys.txt"), typed_path(c.before, c.text, c.after));
        m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
        for (const char* text : c.shown)
            EXPECT_NE(screen().find(text), std::string::npos) << text << "\n" << screen();
    }
    // A refused path puts the listing back.
    write_host_file(m.file("keys.txt"), typed_path("", "Q:\\", "Enter Enter"));
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Path  A:\\US\\*.CFG"), std::string::npos) << screen();
    EXPECT_NE(screen().find("!ACE1001.CFG  Ace Dual Serial Adapter"), std::string::npos) << screen();
}

// Enter on a complete file name starts the copy without a mark in the list, and the next prompt is
// for the User Diskette. In the path cases above, Tab on such a name only moves the list.
TEST_F(CfgCopy, ATypedFileIsCopiedAtOnce) {
    write_host_file(m.file("keys.txt"),
                    typed_path("", "\\US\\!ACE1001.CFG", "Enter") + "insert A: diskettes/setup\nEnter\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_EQ(read_host_file(setup("!ACE1001.CFG")),
              read_host_file(m.file("diskettes/cfglib/US/!ACE1001.CFG")));
    expect_no_temporary_files();
}

TEST_F(CfgCopy, OnASharedDiskDriveBIsTheLetterItAnswersTo) {
    std::string profile = read_host_file(m.file("machine.toml"));
    const std::string b = "letter = \"B\"\ndir = \"diskettes/test\"\n";
    // Checked before the replacement, because std::string::replace throws when given npos.
    ASSERT_NE(profile.find(b), std::string::npos) << profile;
    profile.replace(profile.find(b), b.size(), "letter = \"B\"\nsame_as = \"A\"\n");
    write_host_file(m.file("machine.toml"), profile);
    // B: answers as A:, so the typed "B:\US" must be read as a path on the drive already listed
    // and appear with the letter A.
    write_host_file(m.file("keys.txt"), typed_path("", "B:\\US", "Enter"));
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Path  A:\\US\\*.CFG"), std::string::npos) << screen();
    EXPECT_NE(screen().find("!ACE1001.CFG  Ace Dual Serial Adapter"), std::string::npos) << screen();
}

// A CFG file of about 30 KB that includes a file of 40 KB: more than one batch holds.
class BigCopy : public CfgCopy {
  protected:
    void SetUp() override {
        std::string cfg = std::string(kBoard) + "INCLUDE = \"BIG.OVL\"\n";
        while (cfg.size() < 30000) cfg += "; padding to make the file large enough for two batches\n";
        make_diskette("big", "!KES3001.CFG", cfg);
        std::string ovl;
        // The numbered lines make each part of the overlay different, so a piece that is lost,
        // repeated or written at the wrong place at the seam between batches changes the contents.
        // Together with the 30,000 bytes of the CFG file this is about 70 KB.
        for (int i = 0; ovl.size() < 40000; ++i) ovl += "overlay line " + std::to_string(i) + "\n";
        write_host_file(m.file("diskettes/big/BIG.OVL"), ovl);
    }
    std::string big(const std::string& name) const { return read_host_file(m.file("diskettes/big/" + name)); }
    // The option diskette, the User Diskette, the option diskette again for the second batch.
    SpawnResult two_batches(const std::string& second_source, const std::string& more) {
        // The source of the second batch is a parameter, so a test can offer either the right
        // diskette or a wrong one at the swap. The keys in `more` come after that prompt.
        return copy_from("big", "insert A: diskettes/" + second_source + "\nEnter\n" + more);
    }
};

TEST_F(BigCopy, SeventyKilobytesGoInTwoBatchesWithTheIncludedFileSplitAcrossTheSwap) {
    // The User Diskette is needed a second time for the rest of the included file.
    two_batches("big", "insert A: diskettes/setup\nEnter\n");
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), big("!KES3001.CFG"));
    EXPECT_EQ(read_host_file(setup("BIG.OVL")), big("BIG.OVL"));
    EXPECT_NE(screen().find("Configure Computer"), std::string::npos) << screen();
    expect_no_temporary_files();
}

TEST_F(BigCopy, ASourceSwappedBetweenBatchesEndsTheCopyWithNoPartialFile) {
    // The file has the expected name but other contents, so finding the name is not enough for the
    // copy to go on.
    make_diskette("other", "BIG.OVL", "another diskette's file of the same name");
    two_batches("other", "");
    EXPECT_NE(screen().find("The selected configuration (CFG)"), std::string::npos) << screen();
    // The CFG file fits into the first batch and is whole before the swap, so it stays. The
    // included file was cut and must not be there under its real name.
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), big("!KES3001.CFG")) << "complete before the swap";
    EXPECT_FALSE(fs::exists(setup("BIG.OVL")));

    // Answering the warning ends the copy without a partial file under a real name.
    fs::remove(setup("!KES3001.CFG"));
    two_batches("other", "Enter\n");
    EXPECT_NE(screen().find("Configure Computer"), std::string::npos) << screen();
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), big("!KES3001.CFG"));
    EXPECT_FALSE(fs::exists(setup("BIG.OVL")));

    // The next copy clears what the cut copy left on the User Diskette.
    fs::remove(setup("!KES3001.CFG"));
    two_batches("big", "insert A: diskettes/setup\nEnter\n");
    EXPECT_EQ(read_host_file(setup("BIG.OVL")), big("BIG.OVL"));
    // Checked only after this last run, since the cut copies before it may leave temporary files
    // on the diskette.
    expect_no_temporary_files();
}

// The first script stops at the error box and shows that nothing was written. The second one takes
// the protection off before its last Enter, which then retries the write, and the copy goes on to
// the included files.
TEST_F(CfgCopy, AWriteProtectedUserDisketteIsRetriedOnceTheTabIsOff) {
    const std::string built = read_host_file(m.file("diskettes/option2/!KES3001.CFG"));
    write_host_file(m.file("keys.txt"),
                    "Enter Enter Enter\ninsert A: diskettes/option2\nEnter\ninsert A: diskettes/setup\n"
                    "protect A: on\nEnter\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_NE(screen().find("Disk Error"), std::string::npos) << screen();
    EXPECT_NE(screen().find("The diskette in the drive is write"), std::string::npos) << screen();
    EXPECT_FALSE(fs::exists(setup("!KES3001.CFG")));

    write_host_file(m.file("keys.txt"),
                    "Enter Enter Enter\ninsert A: diskettes/option2\nEnter\ninsert A: diskettes/setup\n"
                    "protect A: on\nEnter\nprotect A: off\nEnter\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_EQ(read_host_file(setup("!KES3001.CFG")), built);
    EXPECT_TRUE(fs::exists(setup("KES3001B.OVL")));
    expect_no_temporary_files();
}

// Here Esc answers the error box while the diskette is still protected, so the operation is given
// up. The shell must return to the configure menu instead of ending.
TEST_F(CfgCopy, AbortOnAWriteProtectedDisketteLeavesNoFile) {
    write_host_file(m.file("keys.txt"),
                    "Enter Enter Enter\ninsert A: diskettes/option2\nEnter\ninsert A: diskettes/setup\n"
                    "protect A: on\nEnter\nEsc\nprotect A: off\n");
    m.pcsim({"boot", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt")});
    EXPECT_FALSE(fs::exists(setup("!KES3001.CFG")));
    EXPECT_NE(screen().find("Configure Computer"), std::string::npos) << screen();
    expect_no_temporary_files();
}

// A machine whose A: is an image drive holding diskette images; the shell runs from the User
// Diskette's files on a directory drive D:.
class ImageCopy : public BigCopy {
  protected:
    void SetUp() override {
        // Runs first, because it makes the two big files that are copied into the option image
        // below.
        BigCopy::SetUp();
        std::string profile = read_host_file(m.file("machine.toml"));
        const std::string a = "letter = \"A\"\ndir = \"diskettes/setup\"\nboot = true";
        ASSERT_NE(profile.find(a), std::string::npos) << profile;
        // A: loses its boot flag along with its directory: the shell is started by a "run" command
        // from D:, so A: is free for images from the start.
        profile.replace(profile.find(a), a.size(), "letter = \"A\"\nimage = \"opt.img\"");
        profile += "\n[[drive]]\nletter = \"D\"\ndir = \"diskettes/setup\"\n";
        write_host_file(m.file("image.toml"), profile);
        // The directory must exist before an image can be made in it, and the machine is created
        // only after the image that its profile names.
        fs::create_directories(img_);
        new_image("opt.img", "OPTION", "1440K");
        ASSERT_EQ(pcsim({"new", "--profile", m.file("image.toml"), img_}).exit_code, 0);
        ASSERT_EQ(pcsim({"disk", "copy-in", at("opt.img"), m.file("diskettes/big/!KES3001.CFG"),
                         m.file("diskettes/big/BIG.OVL"), "\\"})
                      .exit_code,
                  0);
    }
    SpawnResult pcsim(std::vector<std::string> args) const {
        // The machine comes from the --machine option, and the environment variable is emptied so
        // that a setting on the host cannot interfere.
        args.insert(args.begin(), {PCSIM_BINARY, "--machine", img_});
        return pcsim::tool::testing::spawn_and_wait(args, {"PCSIM_MACHINE="});
    }
    std::string at(const std::string& name) const { return img_ + "/" + name; }
    void new_image(const std::string& name, const std::string& label, const std::string& size) {
        // An image of the same name is removed first, so the new one starts empty whatever its
        // size was before.
        fs::remove(at(name));
        ASSERT_EQ(pcsim({"disk", "new", "--size", size, "--label", label, at(name)}).exit_code, 0);
    }
    // Configure computer, Copy from an option diskette; the diskettes as the shell asks for them.
    SpawnResult copy(const std::string& more) {
        write_host_file(m.file("keys.txt"),
                        "Enter Enter Enter\ninsert A: opt.img\nEnter\ninsert A: user.img\nEnter\n" + more);
        return pcsim({"run", "--keys-file", m.file("keys.txt"), "--screen-text", m.file("screen.txt"),
                      "D:\\LNCHR.EXE", "/P:A:\\"});
    }
    std::string file_on(const std::string& image, const std::string& name) {
        const std::string out = m.file("out");
        // The output directory is emptied so that a file from an earlier call cannot be read as
        // this one's result. A failed extraction gives an empty string, so a missing file and an
        // empty one look the same to the caller.
        fs::remove_all(out);
        fs::create_directories(out);
        pcsim::storage::testing::ToolRun r =
            pcsim::storage::testing::run_tool({"mcopy", "-n", "-i", at(image), "::" + name, out + "/"});
        return r.exit_code == 0 ? read_host_file(out + "/" + name) : "";
    }
    void expect_sound(const std::string& image) {
        // The images are judged by outside tools and not by the emulator that wrote them. With -n
        // the check changes nothing on the image, and a non-zero exit means that it found an
        // inconsistency.
        pcsim::storage::testing::ToolRun fsck =
            pcsim::storage::testing::run_tool({"fsck.fat", "-n", at(image)});
        EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
        pcsim::storage::testing::ToolRun dir =
            pcsim::storage::testing::run_tool({"mdir", "-i", at(image), "::"});
        EXPECT_EQ(dir.output.find("CFGCOPY"), std::string::npos) << dir.output;
    }
    // May use `m` here, because the base class's members are built before this one.
    std::string img_ = m.file("img");
};

TEST_F(ImageCopy, SeventyKilobytesReachAFat12ImageWhole) {
    new_image("user.img", "SETUPDISK", "1440K");
    // The diskettes alternate twice, one pair for each batch, and the remaining keys leave the
    // menus so that the program ends with an exit code.
    const SpawnResult r = copy("insert A: opt.img\nEnter\ninsert A: user.img\nEnter\nUp Enter Up Enter\n");
    EXPECT_EQ(r.exit_code, 128) << r.err << screen();
    expect_sound("user.img");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing tens of kilobytes.
    EXPECT_TRUE(file_on("user.img", "!KES3001.CFG") == big("!KES3001.CFG"));
    EXPECT_TRUE(file_on("user.img", "BIG.OVL") == big("BIG.OVL"));
}

TEST_F(ImageCopy, AFullDisketteKeepsTheOlderTargetAndNoPartialFile) {
    // A 360 KB User Diskette nearly full, holding an older copy of the board's file.
    new_image("user.img", "SETUPDISK", "360K");
    // 340 KB of filler on a 360 KB diskette leaves less than 20 KB, too little for the CFG file of
    // at least 30,000 bytes.
    write_host_file(m.file("FILL.BIN"), std::string(340 * 1024, 'f'));
    const std::string older = std::string(kBoard) + "; the older one\n";
    write_host_file(m.file("!KES3001.CFG"), older);
    // 24 * 400 hours is 400 days, which makes this copy clearly older than the one on the option
    // diskette.
    fs::last_write_time(m.file("!KES3001.CFG"),
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    ASSERT_EQ(pcsim({"disk", "copy-in", at("user.img"), m.file("FILL.BIN"), m.file("!KES3001.CFG"), "\\"})
                  .exit_code,
              0);
    // The older file is to be updated without a question; the disk fills up; the warning.
    copy("");
    EXPECT_NE(screen().find("could not be copied"), std::string::npos) << screen();
    // A second run on the same image, this time with the warning answered, so the image is
    // examined after the shell has dealt with the failure. The older file must still have its
    // text, which shows that it is not given up before its replacement is complete.
    copy("Enter\n");
    expect_sound("user.img");
    EXPECT_EQ(file_on("user.img", "!KES3001.CFG"), older);
    // An empty result means that the included file could not be extracted or has no contents, so
    // no part of it stands under its real name.
    EXPECT_EQ(file_on("user.img", "BIG.OVL"), "");
}

}  // namespace
