// Help screens: help files per language on a host-directory drive, sections found by their
// "#HELP" markers, shown in the program's help form and scrolled, the error box, the beeps.

#include "forms/shelp.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "forms/boop.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/fmread.hpp"
#include "forms/form_fixture.hpp"
#include "forms/sound.hpp"
#include "forms/test_support.hpp"
#include "platform/machine/stub_ids.hpp"

namespace {

using namespace formtest;

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;

// CR LF line ends, TABs, a marker that is the prefix of another and a last section without an end.
const std::string kEnglish =
    "Keyboard speed help\r\n"
    "#HELP29\r\n"
    "Normal speed: about 10 characters a second.\r\n"
    "\tIndented by a TAB\r\n"
    "abcde\tX\r\n"
    "abcdefgh\tY\r\n"
    "#HELP30\r\n"
    "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\n"
    "#HELP3\r\n"
    "Section three\r\n"
    "#HELP48\r\n"
    "Boot delay in seconds.\r\n";
// LF line ends only, beginning with a marker line.
const std::string kGerman =
    "#HELP29\n"
    "Normale Geschwindigkeit: etwa 10 Zeichen pro Sekunde.\n"
    "#HELP48\n"
    "Verz\x94gerung beim Start in Sekunden.\n";
// Text after Ctrl-Z is not part of the help.
const std::string kSpanish =
    "#HELP29\r\n"
    "Velocidad normal: unos 10 caracteres por segundo.\r\n"
    "#HELP48\r\n"
    "Retardo del arranque en segundos.\r\n"
    "\x1A"
    "#HELP77\r\n"
    "Tras Ctrl-Z\r\n";
const std::string kFrench =
    "#HELP29\r\n"
    "Vitesse normale : environ 10 caract\x8Ares par seconde.\r\n"
    "#HELP48\r\n"
    "D\x82lai de d\x82marrage en secondes.\r\n";
const std::string kItalian =
    "#HELP29\r\n"
    "Velocit\x85 normale: circa 10 caratteri al secondo.\r\n"
    "#HELP48\r\n"
    "Ritardo all'avvio in secondi.\r\n";

// Help lines are at rows 5-8 from column 11, 38 wide; the hidden field waits at row 10.
std::string help_line(const Screen& s, int i) {
    return row_of(s, 5 + i, 11, 49);
}
std::string padded(std::string text) {
    text.resize(38, ' ');
    return text;
}

class Help : public ::testing::Test {
  protected:
    Help() : tm_(pcsim::testing::virtual_profile("dir = \"diskettes/setup\"", "dir = \"helpdisk\"")) {}
    void SetUp() override {
        if (m.vector(0x21) == m.builtin_stub(pcsim::kBuiltinIret)) GTEST_SKIP() << "DOS is not installed";
        const std::filesystem::path dir = std::filesystem::path(tm_.dir()) / "helpdisk";
        std::filesystem::create_directories(dir);
        write(dir / "HELP.ENG", kEnglish);
        write(dir / "HELP.DEU", kGerman);
        write(dir / "HELP.ESP", kSpanish);
        write(dir / "HELP.FRA", kFrench);
        write(dir / "HELP.ITA", kItalian);
        write(dir / "HELP.EMP", "");
        write(dir / "HELP.END", "Intro\n#HELP50");  // a marker as the very last bytes
        write(dir / "HELP.BIG", std::string(70000, 'x'));
        // Sections of 1724 lines of 38 characters (65512 bytes) and 1725 lines (65550 bytes), then
        // a last one of 40000 empty lines and a "z", more lines than 16 bits count.
        std::string lines = "#HELP1\n";
        for (int i = 0; i < 1724; ++i) lines += "x\n";
        lines += "#HELP2\n";
        for (int i = 0; i < 1725; ++i) lines += "y\n";
        lines += "#HELP3\n" + std::string(40000, '\n') + "z";
        write(dir / "HELP.LNS", lines);
        pcsim::Regs r;
        r.set_ah(0x0E);  // the help files' drive A: becomes the current drive
        r.set_dl(0);
        pcsim::intr(0x21, r);
    }
    ~Help() override {
        for (char* t : texts_) helpclose(t);
    }
    static void write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    char* open(const char* ext) {
        char* t = helpopen(ext);
        texts_.push_back(t);
        return t;
    }

    // Edits field 0 of the main form; F1 shows the help section of `context`, F10 leaves.
    int16_t run(FormSet& set, const char* text, const char* context, std::string_view script) {
        struct Ask {
            const char* text;
            const char* context;
            int16_t result = -1;
        } ask{text, context};
        set.rec.on_char = [&ask](st* s, int, int, fv& v) -> uint16_t {
            if (v.FVchar == 0 && v.FVscan == kScanF1) {
                ask.result = helpdisplay(s, 3, ask.text, ask.context);
                return 0;  // F1 is an extended key: FMreadFD ignores it
            }
            return v.FVchar == 0 && v.FVscan == kScanF10 ? kRqLeaveForm | kRqKeyHandled : 0;
        };
        keys(m, script);
        fv v = {};
        FMentry(set.s());
        FMopen(set.s(), 0);
        FMdisp(set.s(), 0, &v);
        FMread(set.s(), 0, &v);
        return ask.result;
    }

    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
    std::vector<char*> texts_;
};

TEST_F(Help, EachLanguageFileIsReadInTextMode) {
    struct Case {
        const char* ext;
        size_t length;
    };
    // Lengths after CR LF became LF and Ctrl-Z ended the text.
    for (Case k : {Case{"ENG", kEnglish.size() - 21}, Case{"DEU", kGerman.size()},
                   Case{"ESP", kSpanish.find('\x1A') - 4}, Case{"FRA", kFrench.size() - 4},
                   Case{"ITA", kItalian.size() - 4}}) {
        const char* t = open(k.ext);
        ASSERT_NE(t, nullptr) << k.ext;
        EXPECT_EQ(std::strlen(t), k.length) << k.ext;
        EXPECT_EQ(std::string(t).find('\r'), std::string::npos) << k.ext;
    }
    EXPECT_EQ(std::string(open("DEU")), kGerman);
    EXPECT_EQ(std::string(open("ESP")).find("#HELP77"), std::string::npos);
}

TEST_F(Help, MissingOrOversizedFilesGiveNoText) {
    EXPECT_EQ(open("XXX"), nullptr);
    EXPECT_EQ(open("BIG"), nullptr);
    const char* empty = open("EMP");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*empty, '\0');
}

TEST_F(Help, SectionsAreFoundByMarkerInEveryLanguage) {
    struct Case {
        const char* ext;
        const char* context;
        int16_t result;
        std::vector<std::string> lines;  // the help lines shown first
    };
    const Case cases[] = {
        {"ENG", "#HELP29", 0, {"Normal speed: about 10 characters a se"}},
        {"DEU", "#HELP29", 0, {"Normale Geschwindigkeit: etwa 10 Zeich", ""}},
        {"ESP", "#HELP48", 2, {"Retardo del arranque en segundos.", ""}},  // the last section runs to the end
        {"FRA", "#HELP29", 0, {"Vitesse normale : environ 10 caract\x8Ares p", ""}},
        {"ITA", "#HELP48", 2, {"Ritardo all'avvio in secondi.", ""}},
        {"ENG", "#HELP3", 0, {"L0", "L1", "L2", "L3"}},  // #HELP30 comes first in the file
        {"ENG", "#HELP3\n", 0, {"Section three", "", "", ""}},
        {"ENG", "#HELP99", 2, {"Keyboard speed help", ""}},  // not found: the text up to its first '#'
        {"DEU", "#HELP99", 2, {"#HELP29", "Normale Geschwindigkeit: etwa 10 Zeich", ""}},
        {"ESP", "#HELP77", 2, {"#HELP29", "Velocidad normal: unos 10 caracteres p"}},
        {"ENG", nullptr, 0, {"Keyboard speed help", "#HELP29"}},
        {"END", "#HELP50", 2, {"", "", "", ""}},  // an empty section at the end of the text
    };
    for (const Case& k : cases) {
        FormSet set;
        KeyWaits waits(m);
        EXPECT_EQ(run(set, open(k.ext), k.context, "F1 Esc F10"), k.result)
            << k.ext << " " << (k.context ? k.context : "-");
        ASSERT_EQ(waits.shots.size(), 3u);
        for (size_t i = 0; i < k.lines.size(); ++i)
            EXPECT_EQ(help_line(waits.shots[1], int(i)), padded(k.lines[i])) << k.ext << " line " << i;
        EXPECT_EQ(attr_of(waits.shots[1], 5, 11), uint8_t(kAttrColour[kAttrDisplayOnly]));
        EXPECT_EQ(row_of(waits.shots[1], 3, 27, 33), " Help ");
        EXPECT_EQ(waits.shots[2], waits.shots[0]) << "the screen under the help form comes back";
    }
}

TEST_F(Help, KeysScrollTheSectionAndOtherKeysBeep) {
    struct Step {
        const char* key;
        const char* first;  // the first help line shown after it
    };
    // A 10-line section in 4 display lines.
    const Step steps[] = {{"PgDn", "L4"}, {"PgDn", "L6"}, {"PgDn", "L6"}, {"Down", "L6"}, {"PgUp", "L2"},
                          {"PgUp", "L0"}, {"PgUp", "L0"}, {"Up", "L0"},   {"Down", "L1"}, {"Up", "L0"}};
    std::string script = "F1";
    for (const Step& st : steps) script += std::string(" ") + st.key;
    script += " x Esc F10";
    FormSet set;
    KeyWaits waits(m);
    const uint64_t n = mark(m);
    EXPECT_EQ(run(set, open("ENG"), "#HELP30", script), 0);
    ASSERT_EQ(waits.shots.size(), std::size(steps) + 4);
    EXPECT_EQ(help_line(waits.shots[1], 0), padded("L0"));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Screen& shot = waits.shots[i + 2];
        const int first = steps[i].first[1] - '0';
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(help_line(shot, j), padded("L" + std::to_string(first + j))) << "after step " << i;
    }
    EXPECT_EQ(tones(m, n).size(), 1u) << "only the x beeps";
    EXPECT_EQ(waits.shots.back(), waits.shots[0]);
}

TEST_F(Help, EveryHelpScreenWaitsOnItsHiddenField) {
    // Esc is typed into the hidden field before help ends, which moves the key record's column;
    // each help screen starts from a fresh record, so the cursor never runs past the field.
    FormSet set;
    KeyWaits waits(m);
    EXPECT_EQ(run(set, open("ENG"), "#HELP30", "F1 Esc F1 Esc F1 Esc F10"), 0);
    ASSERT_EQ(waits.cursor_at.size(), 7u);
    for (size_t i : {1u, 3u, 5u})
        EXPECT_EQ(waits.cursor_at[i], std::make_pair(10, 12)) << "help screen " << i / 2;
}

TEST_F(Help, ShortSectionShowsBlankLinesAndDoesNotScroll) {
    FormSet set;
    KeyWaits waits(m);
    const uint64_t n = mark(m);
    EXPECT_EQ(run(set, open("ENG"), "#HELP3\n", "F1 Down PgDn Esc F10"), 0);
    ASSERT_EQ(waits.shots.size(), 5u);
    EXPECT_EQ(help_line(waits.shots[1], 0), padded("Section three"));
    for (int j = 1; j < 4; ++j) EXPECT_EQ(help_line(waits.shots[1], j), padded("")) << j;
    EXPECT_EQ(waits.shots[2], waits.shots[1]);
    EXPECT_EQ(waits.shots[3], waits.shots[1]);
    EXPECT_TRUE(tones(m, n).empty());
}

TEST_F(Help, TabsAdvanceToTheNextMultipleOfEight) {
    FormSet set;
    KeyWaits waits(m);
    run(set, open("ENG"), "#HELP29", "F1 Esc F10");
    ASSERT_EQ(waits.shots.size(), 3u);
    EXPECT_EQ(help_line(waits.shots[1], 1), padded("        Indented by a TAB"));
    EXPECT_EQ(help_line(waits.shots[1], 2), padded("abcde   X"));
    EXPECT_EQ(help_line(waits.shots[1], 3), padded("abcdefgh        Y"));
}

TEST_F(Help, WithoutTextABoxSaysSoUntilEsc) {
    for (const char* ext : {"XXX", "EMP"}) {
        FormSet set;
        KeyWaits waits(m);
        const uint64_t n = mark(m);
        EXPECT_EQ(run(set, open(ext), "#HELP29", "F1 a Esc F10"), 1) << ext;
        ASSERT_EQ(waits.dos_shots.size(), 2u) << "console reads until Esc";
        const Screen& box = waits.dos_shots[0];
        EXPECT_EQ(row_of(box, 12, 23, 52), "     Unable to open help file");
        EXPECT_EQ(row_of(box, 13, 34, 44), "ESC = Quit");
        EXPECT_EQ(uint8_t(row_of(box, 10, 17, 18)[0]), 0xC9);
        EXPECT_EQ(uint8_t(row_of(box, 15, 61, 62)[0]), 0xBC);
        EXPECT_EQ(uint8_t(row_of(box, 11, 18, 19)[0]), ' ');
        EXPECT_EQ(attr_of(box, 12, 23), 0x47);
        EXPECT_EQ(tones(m, n).size(), 2u) << "one when the box opens, one for the a";
        ASSERT_EQ(waits.shots.size(), 2u);
        EXPECT_EQ(waits.shots[1], waits.shots[0]) << "the box is closed and the screen restored";
    }
}

TEST_F(Help, SectionBeyondANearHeapBlockGivesTheNoMemoryBox) {
    struct Case {
        const char* context;
        int16_t result;
        bool box;
    };
    for (Case k : {Case{"#HELP1", 0, false}, Case{"#HELP3", 3, true}, Case{"#HELP2", 3, true}}) {
        FormSet set;
        KeyWaits waits(m);
        const uint64_t n = mark(m);
        EXPECT_EQ(run(set, open("LNS"), k.context, k.box ? "F1 a Esc F10" : "F1 Esc F10"), k.result)
            << k.context;
        if (k.box) {
            ASSERT_EQ(waits.dos_shots.size(), 2u) << k.context;
            EXPECT_EQ(row_of(waits.dos_shots[0], 12, 23, 58), "Not enough memory to load help file");
            EXPECT_EQ(row_of(waits.dos_shots[0], 13, 34, 44), "ESC = Quit");
            EXPECT_EQ(tones(m, n).size(), 2u);
            ASSERT_EQ(waits.shots.size(), 2u);
        } else {
            EXPECT_TRUE(waits.dos_shots.empty());
            ASSERT_EQ(waits.shots.size(), 3u);
            EXPECT_EQ(help_line(waits.shots[1], 3), padded("x"));
        }
        EXPECT_EQ(waits.shots.back(), waits.shots[0]) << k.context;
    }
}

TEST_F(Help, HelpFormThatCannotOpenShowsNothing) {
    FormSet set;
    // 200 by 200 cells do not fit one near-heap block; 194 display lines and the hidden field.
    std::vector<fd> fields(195, fd{kFdDisplayOnly, 0, 0, 1, 38, 38, nullptr});
    for (size_t i = 0; i < fields.size(); ++i) fields[i].FDrow = uint8_t(i);
    fields.back().FDflags = kFdHidden;
    set.forms[3] = make_form(kFmBox, 0, 0, 200, 200, uint8_t(fields.size()), fields.data(), nullptr);
    KeyWaits waits(m);
    const uint64_t n = mark(m);
    EXPECT_EQ(run(set, open("ENG"), "#HELP29", "F1 F10"), 4);
    ASSERT_EQ(waits.shots.size(), 2u);
    EXPECT_EQ(waits.shots[1], waits.shots[0]);
    EXPECT_TRUE(waits.dos_shots.empty());
    EXPECT_TRUE(tones(m, n).empty());
    EXPECT_EQ(set.forms[3].FMrflgs, 0);
}

TEST_F(Help, BeepsRingTheConsole) {
    for (auto beep : {+[] { sound(1000, 5); }, +[] { boop(); }}) {
        const Screen before = screen(m);
        const uint64_t n = mark(m);
        beep();
        EXPECT_EQ(tones(m, n).size(), 1u);
        EXPECT_EQ(screen(m), before) << "BEL shows nothing";
    }
}

}  // namespace
