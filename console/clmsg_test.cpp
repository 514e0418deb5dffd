/*
 * Tests the choice of a language table entry and the library's own texts. The selection tests use
 * small hand-made tables and compare array addresses, so they prove which entry was taken and not
 * merely that its text looks right. The table tests then check order, completeness and code page
 * 437 encoding of the real texts.
 */
#include "console/clmsg.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/cp437_check.hpp"

namespace {

// Each array has its own address, which serves as the identity of a table entry.
const char* const kA[] = {"a"};
const char* const kB[] = {"b"};
const char* const kC[] = {"c"};
const char* const kD[] = {"d"};

struct SelectCase {
    const char* name;
    // Slots that a case does not fill are zero, so their msg is null as well.
    lng_msg table[5];
    int wanted;
    const char* const* expected;
};

TEST(ClGetMsg, PicksLastMatchThenLastEnglishThenFirst) {
    const SelectCase cases[] = {
        {"last of two matches wins", {{0, kA}, {1, kB}, {1, kC}, {0, nullptr}}, 1, kC},
        {"no match: first entry", {{1, kA}, {2, kB}, {0, nullptr}}, 3, kA},
        {"no match: last English entry", {{1, kA}, {0, kB}, {2, kC}, {0, kD}, {0, nullptr}}, 4, kD},
        {"English asked: last English entry", {{0, kA}, {1, kB}, {0, kC}, {0, nullptr}}, 0, kC},
        {"out-of-range number falls back to English", {{1, kA}, {0, kB}, {0, nullptr}}, 7, kB},
        {"entries after the end are not read", {{2, kA}, {0, nullptr}, {1, kB}}, 1, kA},
        {"empty table", {{0, nullptr}}, 0, nullptr},
    };
    for (const SelectCase& c : cases) EXPECT_EQ(cl_get_msg(c.wanted, c.table), c.expected) << c.name;
}

// The inputs lie on both sides of the limits: 4 is the last valid number, 5 and -1 already give
// English.
TEST(ClLangIndex, ClampsToEnglish) {
    const int in[] = {-1, 0, 1, 4, 5, 7, 255};
    const int out[] = {0, 0, 1, 4, 0, 0, 0};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(cl_lang_index(in[i]), out[i]) << in[i];
}

TEST(ClMsgTable, FiveLanguagesInOrderWithNineCodePage437Texts) {
    const lng_msg* t = cl_msg_lng_msg;
    for (int lang = 0; lang < kLanguages; ++lang) {
        // The position must equal the language number, because later checks index the table
        // directly with it.
        ASSERT_EQ(t[lang].lng, lang);
        ASSERT_NE(t[lang].msg, nullptr);
        for (int i = 0; i < kClMsgCount; ++i) {
            const char* text = t[lang].msg[i];
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(cltest::has_utf8_multibyte(text)) << lang << "/" << i << ": " << text;
        }
        // The Enter-key glyph opens text 0 in every language.
        EXPECT_EQ(std::string(t[lang].msg[kClMsgEnterContinue], 3), "\x11\xC4\xD9");
    }
    // The end mark must follow the fifth language at once, since cl_get_msg stops only at a null
    // msg.
    EXPECT_EQ(t[kLanguages].msg, nullptr);
}

TEST(ClMsgTable, AccentedLettersAreSingleBytes) {
    // The literal is split after the escape because c is a hex digit and would otherwise be read
    // as part of it.
    EXPECT_STREQ(cl_msg_lng_msg[kLangGerman].msg[kClMsgPressAnyKey],
                 "Zum Fortfahren beliebige Taste dr\x81"
                 "cken.");
    EXPECT_STREQ(cl_msg_lng_msg[kLangFrench].msg[kClMsgPassed], "R\x82ussi");
    EXPECT_STREQ(cl_msg_lng_msg[kLangFrench].msg[kClMsgFailed], "Echou\x82");
}

TEST(Cp437Check, TellsUtf8FromCodePage437) {
    EXPECT_TRUE(cltest::has_utf8_multibyte("R\xC3\xA9ussi"));           // UTF-8 é
    EXPECT_TRUE(cltest::has_utf8_multibyte("\xE2\x86\x90"));            // UTF-8 arrow
    EXPECT_FALSE(cltest::has_utf8_multibyte("R\x82ussi"));              // CP437 é
    EXPECT_FALSE(cltest::has_utf8_multibyte("\x11\xC4\xD9 = Weiter"));  // Enter glyph
    // CDh has the form of a two-byte UTF-8 lead and BBh that of a continuation byte, so frame
    // glyphs can look like UTF-8.
    EXPECT_TRUE(cltest::has_utf8_multibyte("\xCD\xBB")) << "some glyph pairs are UTF-8 too: check texts only";
}

}  // namespace
