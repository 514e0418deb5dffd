/*
 * Tests how the OPT_LANG variable selects a language and how the dialogs look in each. The tests
 * write the variable into the emulated program's DOS environment, call the code, and compare its
 * result or the screen rows. The layout test recomputes each text's column itself, so it fails
 * when a text or its centring changes.
 */
#include "window/tmlang.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/clvideo.hpp"
#include "console/cp437_check.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"
#include "window/clwin.hpp"
#include "window/test_support.hpp"
#include "window/winlang.hpp"

namespace {

using cltest::row_text;
using pcsim::testing::TestMachine;

// A code's position is the language number that the code under test must return.
const char* const kCodes[kLanguages] = {"ENG", "DEU", "ESP", "FRA", "ITA"};

TEST(TmOptLang, ReadsOptLangAfreshIgnoringCase) {
    TestMachine tm;
    CLTEST_REQUIRE_DOS(tm.m());
    EXPECT_EQ(tm_opt_lang(), 0) << "unset";
    // "EN" and "FRAN" show that the whole value has to match; the empty value removes the
    // variable.
    struct Case {
        const char* value;
        int lang;
    } cases[] = {{"ENG", 0}, {"deu", 1}, {"Esp", 2}, {"fra", 3}, {"ITA", 4}, {"EN", 0}, {"FRAN", 0}, {"", 0}};
    for (const Case& c : cases) {
        wintest::set_env(tm.m(), "OPT_LANG", c.value);
        EXPECT_EQ(tm_opt_lang(), c.lang) << c.value;
    }
}

TEST(TmMsgGet, SelectsByOptLangAndFailsOnAnEmptyTable) {
    TestMachine tm;
    CLTEST_REQUIRE_DOS(tm.m());
    static const char* const en[] = {"en"};
    static const char* const fr[] = {"fr"};
    // The entry with a null array ends the table. Language 4 has no entry here, so ITA falls back
    // to the English one.
    static const lng_msg table[] = {{0, en}, {3, fr}, {0, nullptr}};
    wintest::set_env(tm.m(), "OPT_LANG", "FRA");
    EXPECT_EQ(tm_msg_get(table), fr);
    wintest::set_env(tm.m(), "OPT_LANG", "ITA");
    EXPECT_EQ(tm_msg_get(table), en);
    static const lng_msg empty[] = {{0, nullptr}};
    EXPECT_EXIT(
        {
            wintest::mirror_stdout(tm.m());
            tm_msg_get(empty);
        },
        ::testing::ExitedWithCode(1), "^Error:  ci_get_msg\r\n$");
}

TEST(WindowTexts, CodePage437InEveryLanguage) {
    for (int l = 0; l < kLanguages; ++l) {
        for (const char* t : {kWinTextError[l], kWinTextBackspace[l], kWinTextEsc[l]})
            EXPECT_FALSE(cltest::has_utf8_multibyte(t)) << l << ": " << t;
    }
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // \x9A escape.
    EXPECT_STREQ(kWinTextBackspace[kLangGerman],
                 "R\x9A"
                 "CKSCHRITT");
}

// Every text of the dialogs is placed as the layout says, in all five languages.
TEST(WindowTexts, DialogTextsCentredInEveryLanguage) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    cl_vmode_put(3);
    const char* const legend_esc[kLanguages] = {"ESC", "ESC", "ESC", "ECHAP", "ESC"};
    const char* const legend_space[kLanguages] = {"SPACE", "LEER", "ESPACIO", "ESPACE", "SPAZIO"};
    for (int l = 0; l < kLanguages; ++l) {
        // Set before the dialogs are opened, so that each of them picks up this language.
        wintest::set_env(m, "OPT_LANG", kCodes[l]);

        char buffer[8] = "1";
        cl_input* in = cl_input_open("Title", "", "0123456789", 5, buffer);
        std::string keys = std::string(kWinTextBackspace[l]) + " " + kWinTextEsc[l];
        int cols = in->window->right - in->window->left + 1;
        // Same arithmetic as cl_win_str_ctr, including column 0 for text wider than the window.
        int col = int(keys.size()) > cols ? 0 : cols / 2 - int(keys.size()) / 2;
        int at = in->window->left + col;
        // Reads only as many cells as the window can show, and the comparison below is cut to
        // match.
        std::string shown = row_text(m, in->window->top + 5, at, at + std::min(int(keys.size()), cols - col));
        EXPECT_EQ(shown, keys.substr(0, shown.size())) << kCodes[l];
        EXPECT_FALSE(cltest::has_utf8_multibyte(shown));
        cl_input_close(in);

        cl_menu* pop = cl_error_popup_open("x");
        cl_menu_show(pop);
        const char* title = kWinTextError[l];
        int t = pop->left + (23 - int(std::strlen(title))) / 2;
        EXPECT_EQ(row_text(m, 10, t, t + int(std::strlen(title))), title) << kCodes[l];
        cl_menu_free(pop);

        cl_menu* mn = cl_menu_create(3, 9, 10, 49, 0x17);
        EXPECT_EQ(cl_menu_lang_get(mn), l);
        // The box is the menu's single field to select, so the legend names the space key and Esc
        // but no arrows.
        cl_menu_field_add(mn, 1, 1, 20, 1, 0, 1, 0, "box");
        cl_menu_show(mn);
        std::string legend = std::string(legend_space[l]) + " " + legend_esc[l];
        // Columns 10 to 49 leave 38 inside the frame. "ESPACE ECHAP" has 12 characters, so 13
        // spaces precede it and it starts at screen column 24.
        int pad = (38 - int(legend.size())) / 2;
        EXPECT_EQ(row_text(m, 8, 11 + pad, 11 + pad + int(legend.size())), legend) << kCodes[l];
        cl_menu_free(mn);
    }
}

}  // namespace
