// Whole runs of TESTHUB.EXE on a machine of their own, headless with key scripts, over copies of a
// fixture module: the command line, the menus, the module scan, test runs and their statuses, the
// screen around a run, the test options, and vector 61h on every way out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/testhub/screen_save.hpp"
#include "platform/bios/bios_data_area.hpp"
#include "platform/dos/exec.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tmout.hpp"

namespace {

using tfwtest::DosMachine;

// Segment and offset differ from each other and neither is zero, so a vector that is lost, swapped
// or half restored cannot pass for this one.
constexpr pcsim::FarPtr kOld61{0x1234, 0x5678};

// GoogleTest builds a new fixture for each test, so each test starts with its own machine and
// drive B. Within one test, the files, the environment and the fixture's log last from one run()
// to the next. That is why loops over cases set their variables again and remove old modules and
// logs.
class Hub : public ::testing::Test {
  protected:
    // The vector is planted before a test body starts, so a run has a known value to give back.
    void SetUp() override {
        std::filesystem::copy_file(TESTHUB_PROGRAM, dm_.drive_b() + "/TESTHUB.EXE");
        set61(kOld61);
    }
    pcsim::Machine& m() { return dm_.m(); }
    // A variable keeps its value for later runs of the same test until it is set again.
    void env(const char* name, const std::string& value) { tfwtest::set_env(m(), name, value); }
    // copy_file without an overwrite option throws when the target exists, so a test that installs
    // the same name twice has to remove the old file first.
    void module(const std::string& dos_name, const char* source = TESTHUB_FIXTURE) {
        std::filesystem::copy_file(source, dm_.drive_b() + "/" + dos_name);
    }
    // Vector n lies at 0000:n*4, offset word first and segment word two bytes on. For 61h that is
    // 0000:0184 and 0000:0186.
    static void set61(pcsim::FarPtr p) {
        pcsim::pokew({0, 0x61 * 4}, p.off);
        pcsim::pokew({0, 0x61 * 4 + 2}, p.seg);
    }
    // FarPtr takes the segment first, so the higher word is read into the first member.
    static pcsim::FarPtr get61() { return {pcsim::peekw({0, 0x61 * 4 + 2}), pcsim::peekw({0, 0x61 * 4})}; }

    struct Run {
        pcsim::dos::ExecResult result;
        std::string out;
        std::vector<std::string> screen;  // the rows when testhub ended
    };
    // A run whose key script runs out while testhub waits ends with that status here, with the
    // screen left as testhub showed it.
    Run run(std::vector<std::string> args, const char* keys, const pcsim::dos::ExecOptions& options = {}) {
        // A type local to this function, so the catch below takes the end of the key script and no
        // other exception.
        struct ScriptOut {};
        tfwtest::keys(m(), keys);
        // The throw unwinds out of exec while testhub is still waiting, which leaves its last
        // screen in video memory. For other kinds of ending the handler just returns.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        Run r;
        {
            // Handle 1 goes to a file while this object lives. The text has to be fetched inside
            // the block, before the redirection ends.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            try {
                r.result = pcsim::dos::exec(m(), "B:\\TESTHUB.EXE", args, options);
            } catch (const ScriptOut&) {
                // exec returned nothing here, so only term is filled in and the exit code says
                // nothing about testhub.
                r.result.term = pcsim::TermType::script_exhausted;
            }
            r.out = out.text();
        }
        // Taken off before the machine is used again, since a ScriptOut thrown outside the try
        // block would escape the test.
        m().set_terminate_handler(nullptr);
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }
    // Rows of the screen at the end holding the text.
    static std::vector<int> rows_of(const Run& r, const std::string& text) {
        // Row numbers count from 0 and come back in ascending order. A row holding the text twice
        // is listed once, and an empty result means the text is not on the screen.
        std::vector<int> out;
        for (int i = 0; i < 25; ++i) {
            if (r.screen[size_t(i)].find(text) != std::string::npos) out.push_back(i);
        }
        return out;
    }
    // The log grows over the runs of a test: two runs of the format utility leave two lines. Tests
    // that need the lines of one run delete it first.
    std::string log() { return tfwtest::read_file(m(), "B:\\HUBFIX.LOG"); }
    void expect_61_back(const char* what) {
        EXPECT_EQ(get61().seg, kOld61.seg) << what;
        EXPECT_EQ(get61().off, kOld61.off) << what;
    }
    DosMachine dm_;
};

const char* const kUsage =
    "TESTHUB /H    DISPLAY HELP INFORMATION.\r\n"
    "TESTHUB /V    DISPLAY VERSION INFORMATION.\r\n"
    "TESTHUB /E    DISPLAY ENVIRONMENT INFORMATION.\r\n"
    "TESTHUB       RUN INTERACTIVELY.\r\n";

// The two variables are set to show that /e prints the built-in defaults, Field and n, and not the
// environment's values. Switches work in either case. /H exits with 1 just as an unknown switch
// does, and so does giving two switches at once.
TEST_F(Hub, CommandLineGivesItsOutputAndExitCode) {
    env("OPT_STATION_NAME", "LINE3");
    env("OPT_LOGGING", "Y");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/V"}, 0, "TESTHUB 2.01 12/17/90\r\n"},
        {{"/v"}, 0, "TESTHUB 2.01 12/17/90\r\n"},
        {{"/e"},
         0,
         "rem set opt_on_test_error=wait(continue,abort)\r\n"
         "rem set opt_station_name=Field\r\n"
         "rem set opt_log_format=field(manu)\r\n"
         "rem set opt_logging=n(y)\r\n"
         "rem set opt_log_device=error.log\r\n"},
        {{"/H"}, 1, kUsage},
        {{"/x"}, 1, kUsage},
        {{"/v", "/e"}, 1, kUsage},
    };
    for (const Case& c : cases) {
        // With no keys at all, a command line that fell through to the interactive screens would
        // end as script_exhausted.
        Run r = run(c.args, "");
        ASSERT_TRUE(r.result.started());
        EXPECT_EQ(r.result.exit_code, c.code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

bool changed61(pcsim::Machine& m) {
    const pcsim::EndRecord* rec = m.last_end_record();
    return rec == nullptr || std::string(rec->program) != "TESTHUB.EXE" ||
           (rec->vectors_changed[0x61 / 8] & 2) != 0;
}

// The trailing blank lets a test append further key names directly.
constexpr const char* kToPage1 = "Enter Enter Enter ";  // title, English, Test Computer

// A page has 20 rows to share. Page 1 gives one to "Set Test Options", and a page with a successor
// gives one to "Next Page". So 19 entries fit on a single page, 20 split into 18 and 2, and 39
// into 18, 19 and 2.
TEST_F(Hub, PagesHoldNineteenEntriesOnTheFirstAndTwentyOnLaterOnesSortedByText) {
    struct Case {
        int entries;
        std::vector<int> per_page;  // entries shown on pages 1, 2, ...
    } cases[] = {{19, {19}}, {20, {18, 2}}, {38, {18, 20}}, {39, {18, 19, 2}}};
    const char* names[] = {"AAA_TST.EXE", "BBB_TST.EXE", "CCC_TST.EXE", "DDD_TST.EXE"};
    for (const Case& c : cases) {
        // The previous case left its modules behind, and module() cannot copy over them.
        for (const char* n : names) std::filesystem::remove(dm_.drive_b() + "/" + n);
        // Entry k is "Device kk" (mixed case), dealt round the modules so that only sorting orders them.
        std::vector<std::string> lists(4);
        // Entry k goes to module k % 4, so AAA gets 00, 04, 08 and so on. Even entries are in
        // capitals and odd ones are not, so an order that put capitals first would fail as well.
        for (int k = 0; k < c.entries; ++k) {
            std::string& l = lists[size_t(k % 4)];
            if (!l.empty()) l += "|";
            l += tm_format(k % 2 ? "device %02d" : "DEVICE %02d", k);
        }
        for (size_t i = 0; i < 4; ++i) {
            module(names[i]);
            // The first three letters of the file name make the variable, AAA_TST.EXE giving
            // AAA_DEVICES.
            env((std::string(names[i]).substr(0, 3) + "_DEVICES").c_str(), lists[i]);
        }
        std::string keys = kToPage1;
        int first = 0;
        // Each page is looked at in a fresh run that stops there for want of keys. The key string
        // grows by one Enter per page.
        for (size_t page = 0; page < c.per_page.size(); ++page) {
            SCOPED_TRACE(tm_format("%d entries, page %zu", c.entries, page + 1));
            Run r = run({}, keys.c_str());
            EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
            bool more = page + 1 < c.per_page.size();
            std::string title =
                c.per_page.size() == 1 ? "TEST COMPUTER" : tm_format("TEST COMPUTER - Page %zu", page + 1);
            // The title is centred in 80 columns: "TEST COMPUTER" has 13 characters and starts at
            // column (80 - 13) / 2 = 33.
            EXPECT_EQ(r.screen[1].find(title), (80 - title.size()) / 2) << r.screen[1];
            // Counts down the page from its first line. It moves on only for lines that this page
            // should have, so the entries are expected right below them.
            int row = 2;
            if (more) {
                EXPECT_EQ(r.screen[size_t(row++)].substr(14, 11), " Next Page ");
            }
            if (page == 0) {
                EXPECT_EQ(r.screen[size_t(row++)].substr(14, 18), " Set Test Options ");
            }
            for (int k = first; k < first + c.per_page[page]; ++k, ++row) {
                // The literal is split after \x1A because a hex escape takes in all hex digits
                // that follow, and the d or D of "device" is one.
                std::string want = tm_format(k % 2 ? "\x1A"
                                                     "device %02d "
                                                   : "\x1A"
                                                     "DEVICE %02d ",
                                             k);
                EXPECT_EQ(r.screen[size_t(row)].find(want), 14u) << k << ": " << r.screen[size_t(row)];
                EXPECT_NE(r.screen[size_t(row)].find("Untested"), std::string::npos);
            }
            EXPECT_EQ(r.screen[size_t(row)].find("evice"), std::string::npos) << "nothing more";
            first += c.per_page[page];
            keys += "Enter ";  // the cursor starts on "Next Page"
        }
    }
}

// Seven modules end in different ways, and each status must land in the row of its own entry. Exit
// code 1 shows as Failed, 2, 3 and a crash as Aborted, and 0, 4 and 255 as Passed.
TEST_F(Hub, EachResultOfARunShowsInItsRow) {
    struct Module {
        const char* name;
        const char* run;     // AAA_I
        const char* status;  // in the row afterwards
    } modules[] = {
        {"AAA", "0", "Passed"},      {"BBB", "1", "Failed"}, {"CCC", "2", "Aborted"},
        {"DDD", "3", "Aborted"},     {"EEE", "4", "Passed"}, {"FFF", "255", "Passed"},
        {"GGG", "crash", "Aborted"},
    };
    // The cursor starts on "Set Test Options", so the first Down reaches the first entry. It stays
    // on an entry after its run, so one Down per module is enough.
    std::string keys = kToPage1;
    for (const Module& mod : modules) {
        module(std::string(mod.name) + "_TST.EXE");
        env((std::string(mod.name) + "_DEVICES").c_str(), std::string("Entry ") + mod.name);
        env((std::string(mod.name) + "_I").c_str(), mod.run);
        keys += "Down Enter ";
    }
    // One that cannot be started, and an absent entry that the cursor passes by.
    module("HHH_TST.EXE");
    // The leading hyphen marks an absent entry. HHA sorts before HHH, so it lies between GGG and
    // HHH, where the next Down has to step over it.
    env("HHH_DEVICES", "Entry HHH|-Entry HHA");
    env("HHH_M", "vanish");
    keys += "Down Enter Down Down";
    Run r = run({}, keys.c_str());
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    int row = 3;
    for (const Module& mod : modules) {
        EXPECT_EQ(r.screen[size_t(row)].substr(14, 11), std::string("\x1A"
                                                                    "Entry ") +
                                                            mod.name + " ")
            << mod.name;
        // The status is padded to 8 characters, the length of "Untested", so that remains of the
        // old text behind a shorter word would be noticed.
        EXPECT_EQ(r.screen[size_t(row)].substr(54, 8),
                  std::string(mod.status) + std::string(8 - std::strlen(mod.status), ' '))
            << mod.name << ": " << r.screen[size_t(row)];
        ++row;
    }
    // An absent entry has a blank where the others have the \x1A mark.
    EXPECT_EQ(r.screen[size_t(row)].substr(14, 11), " Entry HHA ");
    EXPECT_EQ(r.screen[size_t(row)].substr(54, 6), "Absent");
    ++row;
    EXPECT_EQ(r.screen[size_t(row)].substr(54, 7), "Aborted") << "HHH could not start";
    std::string l = log();
    EXPECT_NE(l.find("AAA /I /1"), std::string::npos) << l;
    EXPECT_NE(l.find("GGG /I /1"), std::string::npos) << l;
    // The module never got as far as noting its /I call, so the Aborted in its row comes from
    // testhub.
    EXPECT_EQ(l.find("HHH /I"), std::string::npos) << l;
}

// The fixture module dumps the screen it finds into AAA.SCR, one saved_screen per run. If testhub
// puts the screen back exactly, the two dumps are equal byte for byte.
TEST_F(Hub, TheScreenAroundARunComesBackExactly) {
    module("AAA_TST.EXE");
    env("AAA_DEVICES", "Entry");
    // Two runs, then back to the main menu and into the page again: its status is kept, no rescan.
    Run r = run({}, "Enter Enter Enter Down Enter Enter Esc Enter");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    // The first scan's line stands at position 0, so a search from position 1 finds only a second
    // scan.
    EXPECT_EQ(log().find("AAA /M", 1), std::string::npos) << log();
    std::string dumps = tfwtest::read_file(m(), "B:\\AAA.SCR");
    ASSERT_EQ(dumps.size(), 2 * sizeof(saved_screen));
    EXPECT_EQ(dumps.substr(0, sizeof(saved_screen)), dumps.substr(sizeof(saved_screen)))
        << "what the second run found is what the first found: text, attributes and cursor";
    // Mode 3 is the 80 by 25 colour text mode.
    EXPECT_EQ(pcsim::bda(m()).video_mode, 3);
    EXPECT_EQ(r.screen[3].substr(54, 6), "Passed");
}

// The exit code tells the ways out apart: 0 for leaving by Esc, 2 after a scan error box, 3 for
// Ctrl-Break and for a module that crashes or returns 3 in the scan. The vector must be back in
// all of them.
TEST_F(Hub, Vector61IsBackOnEveryWayOut) {
    struct Case {
        const char* what;
        const char* m_action;  // AAA_M
        const char* devices;
        const char* keys;
        pcsim::TermType term;
        int code;
        std::string on_screen;
    } cases[] = {
        {"normal end", "0", "Entry", "Enter Enter Enter Esc Esc Esc Esc", pcsim::TermType::normal, 0, ""},
        {"Esc at the title", "0", "Entry", "Esc", pcsim::TermType::normal, 0, ""},
        {"module crashes in the scan", "crash", "Entry", "Enter Enter Enter", pcsim::TermType::normal, 3, ""},
        {"module returns 3", "3", "Entry", "Enter Enter Enter", pcsim::TermType::normal, 3, ""},
        {"module fails the scan", "1", "Entry", "Enter Enter Enter Esc", pcsim::TermType::normal, 2, ""},
        {"module registers nothing", "0", "", "Enter Enter Enter Esc", pcsim::TermType::normal, 2, ""},
        {"Ctrl-Break during the scan", "key", "Entry", "Enter Enter Enter Break", pcsim::TermType::normal, 3,
         ""},
        {"Ctrl-Break at the title", "0", "Entry", "Break Enter", pcsim::TermType::normal, 3, ""},
        {"Ctrl-Break at the test menu", "0", "Entry", "Enter Enter Enter Break Enter",
         pcsim::TermType::normal, 3, ""},
    };
    module("AAA_TST.EXE");
    for (const Case& c : cases) {
        env("AAA_M", c.m_action);
        env("AAA_DEVICES", c.devices);
        // Planted anew so that a vector spoiled by one case does not make the following ones fail
        // too.
        set61(kOld61);
        Run r = run({}, c.keys);
        EXPECT_EQ(r.result.term, c.term) << c.what;
        if (c.term == pcsim::TermType::normal) {
            EXPECT_EQ(r.result.exit_code, c.code) << c.what;
            // Two separate checks: the end record of the program here, and the vector in memory
            // below.
            EXPECT_FALSE(changed61(m())) << c.what;
        }
        expect_61_back(c.what);
        if (!c.on_screen.empty()) {
            EXPECT_FALSE(rows_of(r, c.on_screen).empty()) << c.what;
        }
    }
}

TEST_F(Hub, TitleScreenAndLanguageMenuShowTheirTexts) {
    module("AAA_TST.EXE");
    // With no keys the run stops at the title screen, which waits for the first one.
    Run r = run({}, "");
    // Expects the text at the column that centres it in 80: "Version 2.10" has 12 characters and
    // belongs at column 34.
    auto centred = [&](int row, const std::string& text) {
        EXPECT_EQ(r.screen[size_t(row)].find(text), (80 - text.size()) / 2) << r.screen[size_t(row)];
    };
    centred(2, "TRV7110, TRV7120, QN940, K940, K940 ESDI System Test");
    centred(4, "Version 2.10");
    centred(6, "April 19, 1991");
    centred(20, "System Test Manager");

    r = run({}, "Enter");
    // The names are in the PC character set, where A4h is the n with tilde and 87h the c with
    // cedilla. The literal breaks after \x87 because the a that follows would be read as a hex
    // digit.
    const char* names[] = {"English", "Deutsch", "Espa\xA4ol",
                           "Fran\x87"
                           "ais",
                           "Italiano"};
    for (int i = 0; i < 5; ++i) {
        std::string text = names[i];
        // Each name, with a blank on either side, is centred in a field of 24 columns from column
        // 28, and the + 1 steps over the leading blank. "English" gives 28 + (24 - 9) / 2 + 1 =
        // 36.
        EXPECT_EQ(r.screen[size_t(10 + i)].find(text), 28u + (24 - (text.size() + 2)) / 2 + 1) << text;
    }
}

// Without a test module the menu has no "Test Computer" entry, and the cursor starts on the format
// entry. With one, the format entry is second and takes a Down to reach.
TEST_F(Hub, MainMenuOffersWhatTheDirectoryHoldsAndRunsTheFormatUtility) {
    struct Case {
        bool modules;
        int menu_row;  // of "MAIN MENU": one below the top of 7 or 8 rows
        int format_row;
        const char* to_format;
    } cases[] = {{false, 10, 12, "Enter Enter "}, {true, 9, 12, "Enter Enter Down "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modules ? "both entries" : "format only");
        // The log and the dump go too, because the checks below compare the whole log and the
        // exact size of the dump.
        for (const char* n : {"AAA_TST.EXE", "FMTDISK.EXE", "HUBFIX.LOG", "FMTDISK.SCR"})
            std::filesystem::remove(dm_.drive_b() + "/" + n);
        if (c.modules) module("AAA_TST.EXE");
        module("FMTDISK.EXE");  // the stand-in notes its arguments and draws over the screen
        Run r = run({}, c.to_format);
        EXPECT_EQ(r.screen[size_t(c.menu_row)].find("MAIN MENU"), 35u);
        EXPECT_EQ(r.screen[size_t(c.format_row)].find("Low Level Format"), 32u);
        EXPECT_EQ(rows_of(r, "Test Computer").size(), c.modules ? 1u : 0u);
        // The highlight bar covers the text alone: no blanks around it.
        auto attr = [](int row, int col) {
            return pcsim::peekw({0xB800, uint16_t((row * 80 + col) * 2)}) >> 8;
        };
        // Column 30 lies beside the text and gives the colour of an entry without the bar. The 16
        // characters of "Low Level Format" fill columns 32 to 47, so 31 and 48 must have that
        // colour too.
        const int normal = attr(c.format_row, 30);
        EXPECT_NE(attr(c.format_row, 32), normal);
        EXPECT_EQ(attr(c.format_row, 47), attr(c.format_row, 32));
        EXPECT_EQ(attr(c.format_row, 31), normal);
        EXPECT_EQ(attr(c.format_row, 48), normal);

        // Run twice: the second run finds the screen the first one found.
        r = run({}, (std::string(c.to_format) + "Enter Enter").c_str());
        EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
        // The comparison covers the whole log, so it also shows that the format utility is not
        // called with /M.
        EXPECT_EQ(log(), "FMTDISK /I OPT_LANG=ENG\r\nFMTDISK /I OPT_LANG=ENG\r\n");
        std::string dumps = tfwtest::read_file(m(), "B:\\FMTDISK.SCR");
        ASSERT_EQ(dumps.size(), 2 * sizeof(saved_screen));
        EXPECT_EQ(dumps.substr(0, sizeof(saved_screen)), dumps.substr(sizeof(saved_screen)));
        EXPECT_EQ(pcsim::bda(m()).video_mode, 3);
        EXPECT_EQ(r.screen[size_t(c.format_row)].find("Low Level Format"), 32u) << "the menu again";
    }
}

// Only names ending in _TST.EXE are scanned, so TOOL and CCC_TSX never run. Two descriptions that
// differ only in case both stay in the menu, each tied to its own module.
TEST_F(Hub, TheScanRunsEveryModuleNamedSoAndKeepsEqualDescriptions) {
    module("abc_tst.exe");  // DOS reports it in capitals
    module("BBB_TST.EXE");
    module("TOOL.EXE");
    module("CCC_TSX.EXE");
    env("ABC_DEVICES", "Same Entry");
    env("BBB_DEVICES", "SAME ENTRY|Other");
    env("TOOL_DEVICES", "Tool");
    env("CCC_DEVICES", "Ccc");
    // "Other" sorts first, so two Downs reach the first of the equal entries. It is run, then the
    // one below it.
    Run r = run({}, (std::string(kToPage1) + "Down Down Enter Down Enter").c_str());
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    std::string l = log();
    EXPECT_NE(l.find("ABC /M"), std::string::npos) << l;
    EXPECT_NE(l.find("BBB /M"), std::string::npos) << l;
    EXPECT_EQ(l.find("TOOL"), std::string::npos) << l;
    EXPECT_EQ(l.find("CCC"), std::string::npos) << l;
    EXPECT_EQ(r.screen[3].substr(14, 7), "\x1AOther ");
    // Equal descriptions have no fixed order between them, so either one is accepted.
    std::string both = r.screen[4].substr(15, 10) + "|" + r.screen[5].substr(15, 10);
    EXPECT_TRUE(both == "Same Entry|SAME ENTRY" || both == "SAME ENTRY|Same Entry") << both;
    EXPECT_EQ(r.screen[6].find("ntry"), std::string::npos);
    // Both entries come first in their module's own list and are run as /1, wherever sorting put
    // them in the menu.
    EXPECT_NE(l.find("ABC /I /1"), std::string::npos) << "each entry runs its own module: " << l;
    EXPECT_NE(l.find("BBB /I /1"), std::string::npos) << l;
}

TEST_F(Hub, TheScanShowsItsLoadingWindowInTheLanguageChosen) {
    module("AAA_TST.EXE");
    env("AAA_DEVICES", "Entry");
    env("AAA_M", "key");  // the key script runs out while the module waits
    const char* texts[] = {
        "Loading files, please wait ...",
        "Laden der Dateien, bitte warten...",
        "Cargando ficheros, esperar por favor...",
        "Chargement des fichiers en cours, veuillez patienter...",
        "In corso caricamento file, prego attendere ...",
    };
    for (int lang = 0; lang < 5; ++lang) {
        // The first Enter leaves the title, the Downs pick the language, and the last two Enters
        // choose it and "Test Computer", which starts the scan.
        std::string keys = "Enter ";
        for (int i = 0; i < lang; ++i) keys += "Down ";
        Run r = run({}, (keys + "Enter Enter").c_str());
        EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
        // The text must appear in row 10 and in no other.
        EXPECT_EQ(rows_of(r, texts[lang]), std::vector<int>{10}) << texts[lang];
    }
}

// Each case is run twice: once without a key for the error box, so that the vector is looked at
// while the box still shows, and once with Esc, which ends testhub with exit code 2.
TEST_F(Hub, AScanErrorNamesTheModuleWithVector61AlreadyBack) {
    struct Case {
        const char* m_action;  // AAA_M
        const char* devices;
        std::string text;
    } cases[] = {
        {"1", "Entry", "ERROR:  AAA_TST.EXE /M FAILED."},
        {"2", "Entry", "ERROR:  AAA_TST.EXE /M ABORTED."},
        {"7", "Entry", "ERROR:  AAA_TST.EXE /M EXITED WITH INVALID STATUS."},
        {"0", "", "ERROR:  AAA_TST.EXE /M DID NOT PRODUCE INFORMATION."},
        {"0", "Entry", "ERROR:  CAN'T RUN BBB_TST.EXE /M."},
    };
    module("AAA_TST.EXE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the last case needs the second module, and one left over would spoil the others.
        std::filesystem::remove(dm_.drive_b() + "/BBB_TST.EXE");
        if (c.text.find("BBB") != std::string::npos) {
            // The name matches the scan's pattern but the contents are no program, so starting it
            // fails.
            std::ofstream(dm_.drive_b() + "/BBB_TST.EXE") << "not a program";
        }
        env("AAA_M", c.m_action);
        env("AAA_DEVICES", c.devices);
        set61(kOld61);
        Run r = run({}, kToPage1);  // the error box waits for Esc
        EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
        EXPECT_FALSE(rows_of(r, c.text).empty());
        expect_61_back("while the box shows");
        r = run({}, (std::string(kToPage1) + "Esc").c_str());
        EXPECT_EQ(r.result.exit_code, 2);
        expect_61_back("after it");
    }
}

// The drive holds neither a test module nor the format utility, so the error comes right after the
// language is chosen, in place of the main menu.
TEST_F(Hub, NoProgramsToRun) {
    Run r = run({}, "Enter Enter");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    EXPECT_FALSE(rows_of(r, "NO PROGRAMS TO RUN.").empty());
    r = run({}, "Enter Enter Esc");
    EXPECT_EQ(r.result.exit_code, 2);
}

TEST_F(Hub, TheLanguageChosenReachesTheModulesAndAChangeRescans) {
    module("AAA_TST.EXE");
    env("AAA_DEVICES", "Entry");
    // German, left with Esc: still set. Then the menus in German, a run, back to English: untested again.
    Run r = run({}, "Enter Down Esc Enter Enter Enter Down Enter Esc Esc Up Enter Enter");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    std::string l = log();
    EXPECT_NE(l.find("AAA /I /1 OPT_LANG=DEU"), std::string::npos) << l;
    EXPECT_EQ(l.find("AAA /M"), 0u);
    // The first scan's line begins at 0, so a hit from position 5 on is a second one.
    EXPECT_NE(l.find("AAA /M", 5), std::string::npos) << "scanned again: " << l;
    EXPECT_EQ(r.screen[1].find("TEST COMPUTER"), 33u) << r.screen[1];
    EXPECT_EQ(r.screen[3].substr(54, 8), "Untested");

    // The menus again in German, this time stopped right after the run while the German title and
    // status still show.
    Run german = run({}, "Enter Down Enter Enter Down Enter");
    EXPECT_FALSE(rows_of(german, "HARDWARE TESTEN").empty());
    EXPECT_FALSE(rows_of(german, "In Ordnung").empty());
}

TEST_F(Hub, ALanguageThatFindsNoRoomInTheEnvironmentEndsTheProgram) {
    module("AAA_TST.EXE");
    pcsim::dos::ExecOptions tight;
    tight.environment = std::vector<std::string>{"COMSPEC=A:\\COMMAND.COM"};
    // The COMSPEC string takes 23 bytes with its terminator, and the closing zero makes 24.
    // OPT_LANG=ENG needs 13 more, which makes 37.
    tight.environment_size = 32;  // no room for OPT_LANG=ENG besides
    Run r = run({}, "Enter Enter", tight);
    ASSERT_TRUE(r.result.started());
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_EQ(r.out, "Out of Environment Space\r\n");
}

TEST_F(Hub, TheOptionsScreenPutsAllFiveOptionsForTheModules) {
    module("AAA_TST.EXE");
    env("AAA_DEVICES", "Entry");
    env("OPT_STATION_NAME", "LINE-3");  // a hyphen is not allowed: ignored
    // The fourth Enter opens "Set Test Options", and Esc leaves it with nothing edited. The
    // defaults must reach the module all the same.
    Run r = run({}, "Enter Enter Enter Enter Esc Down Enter");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    EXPECT_NE(log().find("AAA /I /1 OPT_LANG=ENG OPT_ON_TEST_ERROR=WAIT OPT_STATION_NAME=Field "
                         "OPT_LOG_FORMAT=FIELD OPT_LOGGING=N OPT_LOG_DEVICE=error.log"),
              std::string::npos)
        << log();
    // The line of the run before would otherwise still be there to be found.
    pcsim::dos::delete_file(m(), "B:\\HUBFIX.LOG");
    // The station name edited to 12345678.
    r = run({}, "Enter Enter Enter Enter Down Enter \"12345678\" Esc Esc Down Enter");
    // The blank after the number makes sure that the value ends there.
    EXPECT_NE(log().find("OPT_STATION_NAME=12345678 "), std::string::npos) << log();

    // The log device takes a path; a blank cannot be typed into it.
    struct Case {
        const char* typed;
        const char* put;
    } cases[] = {{"A:\\\\LOGS\\\\ERR.LOG", "A:\\LOGS\\ERR.LOG"}, {"A B.LOG", "AB.LOG"}};
    for (const Case& c : cases) {
        pcsim::dos::delete_file(m(), "B:\\HUBFIX.LOG");
        std::string keys = std::string("Enter Enter Enter Enter Down Down Down Down Enter \"") + c.typed +
                           "\" Esc Esc Down Enter";
        run({}, keys.c_str());
        // The log device ends the line, so the line end in the search rules out anything after the
        // value.
        EXPECT_NE(log().find(std::string("OPT_LOG_DEVICE=") + c.put + "\r\n"), std::string::npos) << log();
    }
}

}  // namespace
