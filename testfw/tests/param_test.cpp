// The parameter types' five operations, the editor and the environment keeper.
#include <gtest/gtest.h>

#include <cstring>

#include "testfw/tests/test_support.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmparam.hpp"
#include "window/clmenu.hpp"
#include "window/test_support.hpp"

namespace {

using tfwtest::DosMachine;

// Four parameters, one of each type, each pointing at its value in the same object. A copied Table
// would still point at the first one's values, so use it where it was built. It starts with flag
// 1, number 1 in 0..32767, the first choice, and A and C ticked.
struct Table {
    int16_t flag = 1;
    tm_number_value number{0, 32767, 1};
    tm_choice_item choice_items[3] = {{"Slow", 0, "SLOW"}, {"Medium", 1, "Med"}, {"Fast", 2, "FAST"}};
    tm_choice_value choice{choice_items, 3, 0};
    tm_multi_item multi_items[4] = {{"Pattern A", 0, 1, 1, "a"},
                                    {"Pattern B", 1, 0, 1, "b"},
                                    {"Pattern C", 2, 1, 1, "c"},
                                    {"Off", 3, 0, 0, "d"}};
    tm_multi_value multi{multi_items, 4};
    tm_param params[4] = {
        {"Verbose", 0, "TST_PARAM_VERBOSE", 1, &tm_yesno_type, &flag},
        {"Test Cycles", 0, "TST_PARAM_TEST_CYCLES", 1, &tm_number_type, &number},
        {"Speed", 0, "TST_PARAM_SPEED", 1, &tm_choice_type, &choice},
        {"Patterns", 0, "TST_PARAM_PATTERNS", 1, &tm_multi_type, &multi},
    };
    tm_param& yesno() { return params[0]; }
    tm_param& num() { return params[1]; }
    tm_param& choice_p() { return params[2]; }
    tm_param& multi_p() { return params[3]; }
    // One place for each item: its env word if selected, else a dash, so the starting state reads
    // "a-c-". The enabled mark is not looked at: a ticked but disabled fourth item would show as
    // "d".
    std::string selected_multi() const {
        std::string s;
        for (const tm_multi_item& i : multi_items) s += i.selected ? i.env : "-";
        return s;
    }
};

class Params : public ::testing::Test {
  protected:
    pcsim::Machine& m() { return dm_.m(); }
    void env(const char* name, const char* value) { tfwtest::set_env(m(), name, value); }
    std::string getenv(const char* name) { return tm_getenv(name).value_or("<unset>"); }
    // The rows of the screen each time the program reads a key.
    void capture_at_key_reads() {
        // INT 21h with AH=07h reads a key without echo. The screen is copied before the call goes
        // on to DOS, so screens_[0] is what stood there before the first key was read.
        hook_ = m().hook_vector(0x21, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            if (r.ah() == 0x07) {
                std::string screen;
                // Each row is 80 characters plus a newline, so row r begins at r * 81; row 11,
                // column 50 is at 11 * 81 + 50 = 941.
                for (int row = 0; row < 25; ++row) screen += tfwtest::row(m(), row) + "\n";
                screens_.push_back(screen);
            }
            next(r);
        });
    }
    void TearDown() override {
        // The hook's lambda holds this and appends to screens_, which is destroyed before dm_, so
        // the hook has to go while the members still exist.
        if (hook_.installed()) m().unhook(hook_);
    }
    DosMachine dm_;
    Table t_;
    pcsim::Hook hook_;
    std::vector<std::string> screens_;
};

// The same text goes to all four types. Text a type cannot use leaves the flag, number and choice
// as they were, but a list that is set starts with nothing ticked: "n" turns "a-c-" into "----".
// Numbers stop at the first non-digit (" +12x" gives 12) and are capped at the maximum (40000
// gives 32767). Words match in either case.
TEST_F(Params, ReadFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        int16_t flag;       // starting from 1
        uint32_t number;    // starting from 1
        int16_t choice;     // starting from 0
        std::string multi;  // starting from a-c-
    } cases[] = {
        {nullptr, 1, 1, 0, "a-c-"},     {"n", 0, 1, 0, "----"},      {"Y", 1, 1, 0, "----"},
        {"yes", 1, 1, 0, "----"},       {"-5", 1, 1, 0, "----"},     {"abc", 1, 1, 0, "----"},
        {"40000", 1, 32767, 0, "----"}, {" +12x", 1, 12, 0, "----"}, {"99999999999", 1, 32767, 0, "----"},
        {"0", 1, 0, 0, "----"},         {"fast", 1, 1, 2, "----"},   {"MED", 1, 1, 1, "----"},
        {"b", 1, 1, 0, "-b--"},         {"a, c", 1, 1, 0, "a-c-"},   {"C\tA,,B", 1, 1, 0, "abc-"},
        {"d", 1, 1, 0, "----"},  // a disabled item is not read
    };
    for (const Case& c : cases) {
        Table t;
        for (tm_param& p : t.params) env(p.env, c.value ? c.value : "");
        tm_param_read_all(t.params, 4);
        const char* what = c.value ? c.value : "(unset)";
        EXPECT_EQ(t.flag, c.flag) << what;
        EXPECT_EQ(t.number.value, c.number) << what;
        EXPECT_EQ(t.choice.selected, c.choice) << what;
        EXPECT_EQ(t.selected_multi(), c.multi) << what;
    }
    // An inactive parameter is not read.
    env("TST_PARAM_VERBOSE", "N");
    t_.yesno().active = 0;
    tm_param_read_all(t_.params, 4);
    EXPECT_EQ(t_.flag, 1);
}

// The environment gets the item's env word, not its label: choice 1 gives "Med", not "Medium". A
// and C are ticked from the start and B is added, hence "a,b,c".
TEST_F(Params, WriteToTheEnvironment) {
    t_.flag = 0;
    t_.number.value = 250;
    t_.choice.selected = 1;
    t_.multi_items[1].selected = 1;
    t_.multi_items[3].selected = 1;  // disabled: not written
    for (tm_param& p : t_.params) p.type->write(&p);
    EXPECT_EQ(getenv("TST_PARAM_VERBOSE"), "N");
    EXPECT_EQ(getenv("TST_PARAM_TEST_CYCLES"), "250");
    EXPECT_EQ(getenv("TST_PARAM_SPEED"), "Med");
    EXPECT_EQ(getenv("TST_PARAM_PATTERNS"), "a,b,c");
    t_.flag = 1;
    t_.yesno().type->write(&t_.yesno());
    EXPECT_EQ(getenv("TST_PARAM_VERBOSE"), "Y");
}

// A line gives the variable in lower case, the current value, then in brackets the other words, or
// the range for a number. The disabled "d" is listed too, though reading and writing pass it over.
TEST_F(Params, PrintTheRemSetLines) {
    t_.params[3].active = 0;  // printed all the same
    tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
    tm_param_print_all(t_.params, 4);
    t_.flag = 0;
    t_.choice.selected = 2;
    t_.yesno().type->print(&t_.yesno());
    t_.choice_p().type->print(&t_.choice_p());
    EXPECT_EQ(out.text(),
              "rem set tst_param_verbose=y(n)\r\n"
              "rem set tst_param_test_cycles=1(0..32767)\r\n"
              "rem set tst_param_speed=slow(med,fast)\r\n"
              "rem set tst_param_patterns=a,c(b,d)(Select one or more.)\r\n"
              "rem set tst_param_verbose=n(y)\r\n"
              "rem set tst_param_speed=fast(slow,med)\r\n");
}

TEST_F(Params, ShowTheValueInAMenuField) {
    cl_menu* menu = cl_menu_create(2, 10, 0, 79, 0x17);
    int field = cl_menu_field_add(menu, 3, 50, 29, 0, 0, 0, 0, "");
    auto shown = [&](tm_param& p) {
        p.type->show(&p, menu, field);
        return menu->fields[size_t(field)].text.value_or("");
    };
    EXPECT_EQ(shown(t_.yesno()), "Yes");
    t_.flag = 0;
    EXPECT_EQ(shown(t_.yesno()), "No");
    env("OPT_LANG", "FRA");
    EXPECT_EQ(shown(t_.yesno()), "Non");
    t_.number.value = 32767;
    EXPECT_EQ(shown(t_.num()), "32767");
    t_.choice.selected = 2;
    EXPECT_EQ(shown(t_.choice_p()), "Fast");
    t_.multi_items[0].selected = 0;
    EXPECT_EQ(shown(t_.multi_p()), "Pattern C");  // the first enabled, selected item
    cl_menu_free(menu);
}

// Enter only beeps; Esc closes the dialog and takes the answer under the cursor. Yes stands above
// No, so Down then Esc turns 1 into 0. The second dialog opens on No, so Up then Esc turns it
// back.
TEST_F(Params, YesNoDialogKeepsTheAnswerUnderTheCursorAndFollowsTheLanguage) {
    // The first edit builds the menu and leaves it here for the next; the caller has to free it at
    // the end.
    cl_menu* cache = nullptr;
    capture_at_key_reads();
    tfwtest::keys(m(), "Enter Down Esc");
    uint64_t mark = m().trace().total();
    t_.yesno().type->edit(&t_.yesno(), &cache);
    EXPECT_EQ(t_.flag, 0);
    EXPECT_EQ(cltest::beeps(m(), mark), 1) << "Enter beeps";
    ASSERT_FALSE(screens_.empty());
    // Rows 8-15, columns 28-50: the name on row 9, the answers on rows 11 and 12.
    std::string first = screens_[0];
    auto line = [&](int r) { return first.substr(size_t(r) * 81, 80); };
    // The seven letters of the name are centred in the 23 columns: (23 - 7) / 2 = 8.
    EXPECT_EQ(line(9).substr(28, 23).find("Verbose"), 8u) << line(9);
    EXPECT_EQ(line(11).substr(28 + 10, 5), " Yes ");
    EXPECT_EQ(line(12).substr(28 + 10, 4), " No ");

    cl_menu* built = cache;
    tfwtest::keys(m(), "Up Esc");
    t_.yesno().type->edit(&t_.yesno(), &cache);
    EXPECT_EQ(t_.flag, 1);
    EXPECT_EQ(cache, built) << "kept";

    env("OPT_LANG", "DEU");
    screens_.clear();
    tfwtest::keys(m(), "Esc");
    t_.yesno().type->edit(&t_.yesno(), &cache);
    EXPECT_NE(screens_.at(0).find(" Ja "), std::string::npos);
    EXPECT_EQ(cl_menu_lang_get(cache), 1) << "rebuilt in the new language";
    tm_dialog_cache_free(&cache);
}

// The first digit typed replaces the 1 shown, so six digits leave 40000 and one beep for the
// sixth. Esc finds 40000 above 32767, and a second Esc closes the message. Five Backspaces empty
// the field, 2 is refused as below 3 in the same way, and after one more Backspace 123 is stored.
// Range refusals do not beep.
TEST_F(Params, NumericDialogRefusesValuesOutsideTheRange) {
    capture_at_key_reads();
    t_.number.minimum = 3;
    // A sixth digit is refused; after each refusal the field keeps what was typed.
    tfwtest::keys(m(),
                  "\"400000\" Esc Esc Backspace Backspace Backspace Backspace Backspace \"2\" Esc Esc "
                  "Backspace \"123\" Esc");
    uint64_t mark = m().trace().total();
    t_.num().type->edit(&t_.num(), nullptr);
    EXPECT_EQ(cltest::beeps(m(), mark), 1);
    EXPECT_EQ(t_.number.value, 123u);
    std::string all;
    for (const std::string& s : screens_) all += s;
    EXPECT_NE(all.find("Value > Maximum"), std::string::npos);
    EXPECT_NE(all.find("Value < Minimum"), std::string::npos);
    EXPECT_NE(screens_.at(0).find("(3 - 32767)"), std::string::npos);
    EXPECT_NE(screens_.at(0).find("[1     ]"), std::string::npos) << "a field 5 wide";
    // Screen 6 is taken before the seventh key, when all six digits have been handled.
    EXPECT_NE(screens_.at(6).find("[40000 ]"), std::string::npos);
}

// Esc stores the item under the cursor: from 1, Down gives 2. The second edit opens on 2, the last
// item, so Down goes round to 0.
TEST_F(Params, ChoiceDialogStartsOnTheSelectedItem) {
    cl_menu* cache = nullptr;
    capture_at_key_reads();
    t_.choice.selected = 1;
    tfwtest::keys(m(), "Down Esc");
    t_.choice_p().type->edit(&t_.choice_p(), &cache);
    EXPECT_EQ(t_.choice.selected, 2);
    // Width 23 (the longest text, "Medium", plus 4 is less), centred: columns 28-50; rows 8 to 16.
    std::string first = screens_.at(0);
    auto line = [&](int r) { return first.substr(size_t(r) * 81, 80); };
    EXPECT_EQ(line(8).substr(28, 23), "\xC9" + std::string(21, '\xCD') + "\xBB");
    EXPECT_EQ(line(12).substr(28 + 7, 8), " Medium ");
    tfwtest::keys(m(), "Down Esc");
    t_.choice_p().type->edit(&t_.choice_p(), &cache);
    EXPECT_EQ(t_.choice.selected, 0) << "wraps to the first";
    tm_dialog_cache_free(&cache);
}

// The cursor starts on A. Space unticks it, two Downs reach C and Space unticks that, so the first
// Esc is refused and the second closes the message. Up goes to B, Space ticks it and the last Esc
// is accepted.
TEST_F(Params, MultiDialogNeedsOneTickedBox) {
    cl_menu* cache = nullptr;
    capture_at_key_reads();
    // Untick A and C: refused; then tick B.
    tfwtest::keys(m(), "Space Down Down Space Esc Esc Up Space Esc");
    t_.multi_p().type->edit(&t_.multi_p(), &cache);
    EXPECT_EQ(t_.selected_multi(), "-b--");
    std::string all;
    for (const std::string& s : screens_) all += s;
    EXPECT_NE(all.find("At least one value must be selected."), std::string::npos);
    // The disabled item's row is empty.
    std::string first = screens_.at(0);
    EXPECT_EQ(first.find("Off"), std::string::npos);
    tm_dialog_cache_free(&cache);
}

// Enter opens the yes/no dialog for Verbose, where Down and Esc store No. Back in the list, the
// two Downs only move the cursor and the last Esc leaves. The inactive Speed takes no row, so
// Patterns moves up to row 13.
TEST_F(Params, EditorListsActiveParametersAndEditsOnEnter) {
    capture_at_key_reads();
    t_.choice_p().active = 0;
    tm_editor_cache* cache = nullptr;
    tfwtest::keys(m(), "Enter Down Esc Down Down Esc");
    tm_param_editor("Set Test Parameters", t_.params, 4, &cache);
    EXPECT_EQ(t_.flag, 0);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->active, 3);
    // Rows (19 - 3) / 2 = 8 to 16: the title on row 9, the parameters from row 11.
    std::string first = screens_.at(0);
    auto line = [&](int r) { return first.substr(size_t(r) * 81, 80); };
    EXPECT_NE(line(9).find("Set Test Parameters"), std::string::npos);
    EXPECT_EQ(line(11).substr(1, 9), " Verbose ");
    EXPECT_EQ(line(11).substr(50, 3), "Yes");
    EXPECT_EQ(line(12).substr(1, 13), " Test Cycles ");
    EXPECT_EQ(line(12).substr(50, 1), "1");
    EXPECT_EQ(line(13).substr(1, 10), " Patterns ");
    EXPECT_EQ(line(13).substr(50, 9), "Pattern A");
    std::string after = screens_.back();
    EXPECT_EQ(after.substr(11 * 81 + 50, 2), "No") << "the value field follows the edit";

    // Kept while the language stays; rebuilt in the new one after OPT_LANG changes.
    cl_menu* built = cache->menu;
    tfwtest::keys(m(), "Esc");
    tm_param_editor("Set Test Parameters", t_.params, 4, &cache);
    EXPECT_EQ(cache->menu, built);
    env("OPT_LANG", "DEU");
    screens_.clear();
    tfwtest::keys(m(), "Esc");
    tm_param_editor("Einstellung der Testparameter", t_.params, 4, &cache);
    EXPECT_EQ(cl_menu_lang_get(cache->menu), 1);
    EXPECT_EQ(screens_.at(0).substr(11 * 81 + 50, 4), "Nein");
    EXPECT_NE(screens_.at(0).substr(9 * 81, 80).find("Einstellung der Testparameter"), std::string::npos);
    tm_param_editor_free(&cache);
}

// Names are compared without regard to case, so "ab=2" takes over slot 0 from "AB=1", as a new
// string at another address, and slot 1 stays empty.
TEST_F(Params, EnvironmentKeeperReusesSlotsByName) {
    tm_env_put("AB=1");
    const char* first = tm_env_slot(0);
    tm_env_put("ab=2");
    EXPECT_EQ(getenv("AB"), "2");
    EXPECT_STREQ(tm_env_slot(0), "ab=2");
    EXPECT_NE(tm_env_slot(0), first);
    EXPECT_EQ(tm_env_slot(1), nullptr);
    tm_env_put("ABC=3");  // a longer name is another variable
    EXPECT_STREQ(tm_env_slot(1), "ABC=3");
    // V2 to V19 are 18 names, which with the two before them fill slots 0 to 19. The next new name
    // still reaches the environment, but no slot holds it.
    for (int i = 2; i < 20; ++i) tm_env_put(("V" + std::to_string(i) + "=x").c_str());
    tm_env_put("LAST=21");
    EXPECT_EQ(getenv("LAST"), "21") << "in the environment without a slot";
    for (int i = 0; i < 20; ++i) EXPECT_STRNE(tm_env_slot(i), "LAST=21");
    tm_env_put("=x");
    tm_env_put("NOEQUALS");
    EXPECT_EQ(getenv("NOEQUALS"), "<unset>");
}

// The call ends the program, so EXPECT_EXIT runs it in a child process and checks the exit code
// there. It matches the text against the child's error stream, which is why the machine's output
// is mirrored first.
TEST_F(Params, FullEnvironmentIsFatal) {
    EXPECT_EXIT(
        {
            wintest::mirror_stdout(m());
            tm_env_put(("BIG=" + std::string(2000, 'x')).c_str());
        },
        ::testing::ExitedWithCode(1), "Out of Environment Space\r\n");
}

}  // namespace
