// The title screen, the language menu and the main menu.
#include <array>
#include <cstring>
#include <string>

#include "apps/testhub/main.hpp"
#include "apps/testhub/messages.hpp"
#include "apps/testhub/pages.hpp"
#include "apps/testhub/scan.hpp"
#include "apps/testhub/screen_save.hpp"
#include "apps/testhub/state.hpp"
#include "console/clvideo.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/find.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"
#include "window/tmlang.hpp"

namespace {

// The title line is kept scrambled: each byte XORed with the key and with the byte before it.
constexpr char kTitleKey[] = {'\x5A', '\x3C', '\x71', '\x0E'};
// This constant is read only at compile time: it gives kTitleLength and feeds scramble(). At run
// time testhub_run works from kTitleStored.
constexpr char kTitlePlain[] = "System Test Manager";
constexpr size_t kTitleLength = sizeof kTitlePlain - 1;
// Strictly less, because title_line_unscramble writes a terminator at index kTitleLength, one byte
// past the 19 text bytes.
static_assert(kTitleLength < sizeof testhub_state::title_line);

// Each output byte also depends on the one before it. 'S' (53h) XOR 5Ah XOR 0 gives 09h, then 'y'
// (79h) XOR 3Ch XOR 09h gives 4Ch. Any change here needs the matching change in
// title_line_unscramble.
constexpr std::array<char, kTitleLength> scramble(const char* plain) {
    std::array<char, kTitleLength> out{};
    char prev = 0;
    for (size_t i = 0; i < kTitleLength; ++i) {
        out[i] = char(plain[i] ^ kTitleKey[i % sizeof kTitleKey] ^ prev);
        prev = out[i];
    }
    return out;
}
constexpr std::array<char, kTitleLength> kTitleStored = scramble(kTitlePlain);

// Works in place on kTitleLength scrambled bytes and needs room for one more. It must run once per
// copy, since a second pass would garble the text again.
void title_line_unscramble(char* line) {
    char prev = 0;
    for (size_t i = 0; i < kTitleLength; ++i) {
        // The next byte was chained to the scrambled value, so that value is kept before the line
        // is overwritten.
        char stored = line[i];
        line[i] = char(stored ^ kTitleKey[i % sizeof kTitleKey] ^ prev);
        prev = stored;
    }
    line[kTitleLength] = 0;
}

int add_centred(cl_menu* menu, int row, int width, const char* text, int selectable) {
    return cl_menu_field_add(menu, row, cl_ctr_offset(text, width), int(std::strlen(text)), selectable,
                             selectable, 0, 0, text);
}

struct language {
    const char* name;
    const char* code;
};
// The row order must agree with cl_lang_index, whose result picks the field the language menu
// starts on. The French name is split into two literals because the 'a' after \x87 would otherwise
// be read as another hex digit.
constexpr language kLanguagesShown[kLanguages] = {
    {"English", "ENG"},
    {"Deutsch", "DEU"},
    {"Espa\xA4ol", "ESP"},
    {"Fran\x87"
     "ais",
     "FRA"},
    {"Italiano", "ITA"},
};

// The index must be 0 to kLanguages - 1; it is not checked here. Setting the variable is what
// changes the language: the menus compare their own language with tm_opt_lang() and are rebuilt
// when the two differ.
void testhub_lang_put(int lang) {
    std::string text = tm_format("OPT_LANG=%s", kLanguagesShown[lang].code);
    if (pcsim::doscall::put_env(text) != pcsim::doscall::Error::none) cl_fatal(hub_msg(kMsgOutOfEnvironment));
}

bool test_modules_exist() {
    pcsim::doscall::FindData dta{};
    return pcsim::doscall::find_first("???_tst.exe", 0, dta) == pcsim::doscall::Error::none;
}

bool format_utility_exists() {
    return pcsim::doscall::get_attributes("fmtdisk.exe").ok();
}

// Looks for the programs again at each build, so the entries offered are those found at that
// moment. The old menu is freed only after the check that something can be run.
void testhub_main_menu_build() {
    testhub_state& s = hub();
    bool tests = test_modules_exist();
    bool format = format_utility_exists();
    if (!tests && !format) testhub_fatal("NO PROGRAMS TO RUN.");
    if (s.main_menu) cl_menu_free(s.main_menu);
    // A missing entry makes the box one row shorter. With 8 rows it covers screen rows 8 to 15,
    // with 7 rows 9 to 15.
    int rows = tests && format ? 8 : 7;
    int top = (25 - rows) / 2;
    cl_menu* menu = cl_menu_create(top, top + rows - 1, 20, 59, cl_norm_color_get());
    add_centred(menu, 1, 40, hub_msg(kMsgMainMenu), 0);
    int row = 3;
    s.main_test_field =
        tests ? add_centred(menu, row++, 40, tm_format(" %s ", hub_msg(kMsgTestComputer)).c_str(), 1) : -1;
    // English in every language, and without the blanks that frame the other entries.
    s.main_format_field = format ? add_centred(menu, row++, 40, "Low Level Format", 1) : -1;
    s.main_menu = menu;
}

// The file is opened first only to see that it is still there, as the menu may have been built
// long before. When it is gone nothing is started and the same screen comes back.
void testhub_run_format() {
    saved_screen screen;
    screen_save(&screen);
    auto h = pcsim::doscall::open("fmtdisk.exe", pcsim::doscall::open_mode::read);
    if (h.ok()) {
        (void)pcsim::doscall::close(h.value);
        testhub_spawn("fmtdisk.exe", "/I");
    }
    // The program may have left another video mode. Video is set up again before the restore
    // because screen_restore picks its segment from the mode it finds.
    cl_vid_begin();
    screen_restore(&screen);
}

// Runs until Esc. The language test at the top of the loop replaces a menu kept from an earlier
// visit in another language. Both field numbers are rewritten by each build, so they belong to the
// menu shown.
void testhub_main_menu() {
    testhub_state& s = hub();
    for (;;) {
        if (s.main_menu == nullptr || cl_menu_lang_get(s.main_menu) != tm_opt_lang())
            testhub_main_menu_build();
        int key = cl_menu_run(s.main_menu);
        cl_menu_hide(s.main_menu);
        if (key == 27) return;
        int field = cl_menu_cursor_get(s.main_menu);
        if (field == s.main_test_field) testhub_test_page(1);
        if (field == s.main_format_field) testhub_run_format();
    }
}

// This menu is built once per visit and stays valid when the language changes, because each
// language is named in its own words.
void testhub_language_menu() {
    cl_menu* menu = cl_menu_create(8, 17, 28, 51, cl_norm_color_get());
    int fields[kLanguages];
    for (int i = 0; i < kLanguages; ++i) {
        std::string text = tm_format(" %s ", kLanguagesShown[i].name);
        fields[i] =
            cl_menu_field_add(menu, 2 + i, cl_ctr_offset(text.c_str(), 24), 22, 1, 1, 0, 0, text.c_str());
    }
    cl_menu_cursor_put(menu, fields[cl_lang_index(tm_opt_lang())]);
    for (;;) {
        int key = cl_menu_run(menu);
        cl_menu_hide(menu);
        int cursor = cl_menu_cursor_get(menu);
        // The language under the cursor is stored before the key is looked at, so leaving with Esc
        // keeps it too.
        for (int i = 0; i < kLanguages; ++i) {
            if (fields[i] == cursor) testhub_lang_put(i);
        }
        // Must follow testhub_lang_put: hub_msg reads a stored pointer, which would otherwise
        // still lead to the previous language's texts when the main menu is built.
        testhub_messages_load();
        if (key == 27) break;
        testhub_main_menu();
    }
    cl_menu_free(menu);
}

// Needs title_line already readable. Unlike testhub_main_menu_build it does not free the old menu;
// testhub_run does that before the call.
void testhub_title_build() {
    testhub_state& s = hub();
    cl_menu* menu = cl_menu_create(0, 24, 0, 79, cl_norm_color_get());
    cl_menu_field_add(menu, 0, 0, 0, 1, 1, 0, 0, "");
    add_centred(menu, 2, 80, "TRV7110, TRV7120, QN940, K940, K940 ESDI System Test", 0);
    add_centred(menu, 4, 80, "Version 2.10", 0);
    add_centred(menu, 6, 80, "April 19, 1991", 0);
    add_centred(menu, 20, 80, s.title_line, 0);
    s.title_menu = menu;
}

}  // namespace

// Control goes from the title to the language menu and on to the main menu, and Esc goes back one
// level at a time. Esc on the title ends the run.
void testhub_run() {
    testhub_state& s = hub();
    testhub_messages_load();
    cl_vid_begin();
    // A fresh copy of the stored bytes comes first, without a terminator; the unscrambling adds
    // it.
    std::memcpy(s.title_line, kTitleStored.data(), kTitleLength);
    title_line_unscramble(s.title_line);
    for (;;) {
        // The language menu may have changed OPT_LANG since the last round, so the title is
        // checked each time.
        if (s.title_menu == nullptr || cl_menu_lang_get(s.title_menu) != tm_opt_lang()) {
            if (s.title_menu) cl_menu_free(s.title_menu);
            testhub_title_build();
        }
        int key = cl_menu_run(s.title_menu);
        cl_menu_hide(s.title_menu);
        if (key == 27) break;
        testhub_language_menu();
    }
    cl_vid_end();
}
