// The library with the mouse: lists, check lists and choice rows clicked, double clicks, buttons,
// clicks that move the focus, and the body's scroll arrows held down.

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// The fixture pairs the started library with a hook that plays the mouse words of a key script. A
// test looks up screen positions after its dialog is drawn, builds the script from them, runs the
// dialog, and checks the result code, the bound values and the cells left on the display.
class CuiMouse : public CuiTest {
  protected:
    CuiMouse() {
        EXPECT_EQ(cui_init(0), 0);
        feed_ = cuitest::feed_script_mouse(m());
    }
    // A derived destructor runs before that of CuiTest, so m() can still be used here to take the
    // hook out.
    ~CuiMouse() override { m().unhook(feed_); }

    // The script wants the column first, the reverse of the arguments: at(5, 12) gives "mouse move
    // 12 5 ". The trailing space lets the next word follow directly.
    std::string at(int row, int col) {
        return "mouse move " + std::to_string(col) + " " + std::to_string(row) + " ";
    }

    // A dialog of 30 one-line text fields labelled L00 to L29: a body of several pages.
    cui_handle tall_dialog(cui_geometry* g) {
        // The label texts are kept in the fixture because the tests read r.field->label after this
        // function has returned.
        std::vector<cui_field_def*> fs;
        for (int i = 0; i < 30; ++i) {
            std::snprintf(labels_[i], sizeof labels_[i], "L%02d", i);
            fs.push_back(field(kCuiText, labels_[i], buffer("", 2), 2, 2));
            fs.back()->label_row = int16_t(i + 1);
        }
        cui_handle h = dialog(fs, "Scroll");
        EXPECT_EQ(cui_query(h, 1, g), 0);
        return h;
    }

    pcsim::Hook feed_;
    char labels_[30][8]{};
};

// Items count from 0: Red 0, Green 1, Blue 2, Cyan 3. Plain and radio lists store that number in
// sel; check lists keep one byte per item at that index, 0xFF when marked.
const char kItems[] = "Red\nGreen\nBlue\nCyan";

TEST_F(CuiMouse, ClickSelectsAListItem) {
    int16_t sel = 0;
    cui_field_def* f = field(kCuiList, "Colour", &sel, 6, 4, 0, kItems);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int row = find_row("Blue");
    int col = find_col(row, "Blue");
    keys(at(row, col) + "mouse click left Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(sel, 2);
    // The marker 0x10 stands two columns left of the item's text, so this checks the drawing as
    // well as the stored number.
    EXPECT_EQ(ch(row, col - 2), 0x10) << dump();
}

TEST_F(CuiMouse, ClickTogglesACheckListItemAndDoubleClickTogglesTwice) {
    uint8_t marks[4] = {};
    cui_field_def* f = field(kCuiCheckList, "Colour", marks, 6, 4, 0, kItems);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int green = find_row("Green"), cyan = find_row("Cyan");
    int col = find_col(green, "Green");
    keys(at(green, col) + "mouse click left " + at(cyan, col) + "mouse dblclick left Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(marks[1], 0xFF);
    EXPECT_EQ(marks[3], 0x00) << "press moves the bar, release toggles, the double click toggles back";
    // The end column of text() is exclusive: col - 4 to col - 2 are the three cells of the mark,
    // and the blank before the name is left out.
    EXPECT_EQ(text(green, col - 4, col - 1), "[X]");
}

TEST_F(CuiMouse, ClickOnAnItemOfAListWithoutTheFocus) {
    // The press takes the focus to the list, the editor starts with the button held on the item
    // and moves the highlight there; the release then acts on that item.
    uint8_t marks[4] = {};
    int16_t sel = 0;
    cui_field_def* name = field(kCuiText, "Name", buffer("", 6), 6, 6);
    cui_field_def* check = field(kCuiCheckList, "Check", marks, 6, 4, 0, kItems);
    cui_field_def* radio = field(kCuiRadioList, "Radio", &sel, 6, 4, 0, kItems);
    check->value_row = radio->value_row = -1;
    radio->label_col = 20;
    radio->label_row = 1;
    cui_handle h = dialog({name, check, radio});
    // Both lists show the same four names, so the search includes the empty mark to tell the check
    // list from the radio list. Mark and blank take 4 columns, hence the + 4 to reach the first
    // letter of the name.
    const int blue = find_row("[ ] Blue"), cyan = find_row("( ) Cyan");
    const int check_col = find_col(blue, "[ ] Blue") + 4, radio_col = find_col(cyan, "( ) Cyan") + 4;
    // Esc ends the run with 2, yet the mark stays: the click has already written to the bound
    // array, and leaving with Esc does not restore it.
    keys(at(blue, check_col) + "mouse click left Esc");
    EXPECT_EQ(run(h).code, 2);
    EXPECT_EQ(marks[2], 0xFF) << "the click on Blue marked it" << dump();
    EXPECT_EQ(marks[0] | marks[1] | marks[3], 0);

    // A press held on a radio list's item selects it before the pointer moves or the button goes up.
    int16_t seen = -1;
    keys(at(cyan, radio_col) + "mouse press left Esc");
    // INT 16h with AH 01h asks whether a key is waiting. The spy reads sel at the first such poll
    // with one script entry left, the Esc, so after the press and before the run ends. Starting at
    // -1, seen is not overwritten by later polls; next(r) passes the call on so that the library
    // still gets its answer.
    pcsim::Hook spy = m().hook_vector(0x16, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x01 && seen < 0 && keys_left() == 1) seen = sel;
        next(r);
    });
    EXPECT_EQ(run(h).code, 2);
    // The lambda refers to locals of this test, so it has to be unhooked before they go out of
    // scope.
    m().unhook(spy);
    EXPECT_EQ(seen, 3) << "selected while the button was still held";
}

TEST_F(CuiMouse, DoubleClickOnAListReturnsWhenTheFieldAsksForIt) {
    int16_t sel = 0;
    cui_field_def* f = field(kCuiList, "Colour", &sel, 6, 4, kCuiReturnOnDouble, kItems);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int row = find_row("Cyan");
    // No Enter or Esc follows, so the double click itself has to end the run.
    keys(at(row, find_col(row, "Cyan")) + "mouse dblclick left");
    cui_result r = run(h);
    EXPECT_EQ(r.code, kCuiResultDoubleClick);
    EXPECT_EQ(r.field, f);
    EXPECT_EQ(sel, 3);
}

TEST_F(CuiMouse, TwoClicksFarApartOnOneItemAreADoubleClickButAnotherItemInBetweenIsNot) {
    int16_t sel = 0;
    cui_field_def* f = field(kCuiList, "Colour", &sel, 6, 4, kCuiReturnOnDouble, kItems);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int red = find_row("Red"), blue = find_row("Blue");
    int col = find_col(red, "Red");
    // The change of item restarts the count, so the third click is a first click on Red and the
    // run goes on to Esc. That click is remembered beyond the run and pairs with the one of the
    // second run.
    keys(at(red, col) + "mouse click left " + at(blue, col) + "mouse click left " + at(red, col) +
         "mouse click left Esc");
    EXPECT_EQ(run(h).code, 2) << "the click on Blue started the count again";
    // A minute later, one more click on Red completes the double click.
    m().clock().advance_to(m().now() + 60'000'000'000ull);
    // The pointer still rests on Red from the first run, so the script needs no move.
    keys("mouse click left");
    cui_result r = run(h);
    EXPECT_EQ(r.code, kCuiResultDoubleClick);
    EXPECT_EQ(sel, 0);
}

TEST_F(CuiMouse, ChoiceRowItemsClicked) {
    int16_t sel = 0;
    cui_field_def* radio = field(kCuiRadioRow, "R", &sel, 0, 0, 0, "Yes\nNo\nMaybe");
    uint8_t marks[3] = {};
    cui_field_def* check = field(kCuiCheckRow, "C", marks, 0, 0, 0, "Yes\nNo\nMaybe");
    cui_handle h = dialog({radio, check});
    int rrow = find_row("R (");
    int crow = find_row("C [");
    // This is the column of the opening bracket, so the first click lands on the mark itself,
    // while no + 3 below is the N of No. A click on either part has to act on the item.
    int maybe = find_col(rrow, "( )Maybe");
    int no = find_col(crow, "[ ]No");
    keys(at(rrow, maybe) + "mouse click left " + at(crow, no + 3) + "mouse click left Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(marks[1], 0xFF) << dump();
    EXPECT_EQ(r.field, check);
}

TEST_F(CuiMouse, ButtonsPressAndRelease) {
    char* a = buffer("", 4);
    cui_handle h = dialog({field(kCuiText, "A", a, 4, 4)});
    int row = find_row("Cancel");
    int col = find_col(row, "Cancel");
    keys(at(row, col) + "mouse press left " + at(row, col + 1) + "mouse release left");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    // The exclusive end col + 7 makes this 8 cells: two focus marks around 6 letters. The literal
    // is split after \x10 because the C of Cancel is a hex digit and would become part of the
    // escape.
    EXPECT_EQ(text(row, col - 1, col + 7),
              "\x10"
              "Cancel\x11")
        << "the pressed button took the focus";
}

TEST_F(CuiMouse, ClickMovesTheFocusWithoutLeavingResult) {
    char* a = buffer("", 6);
    char* b = buffer("abcd", 6);
    cui_field_def* fa = field(kCuiText, "A", a, 6, 6, kCuiReturnOnLeave);
    cui_field_def* fb = field(kCuiText, "B", b, 6, 6);
    cui_handle h = dialog({fa, fb});
    int row = find_row("B abcd");
    int col = find_col(row, "abcd");
    // Column col + 2 holds the c of abcd. The typed X replaces it, giving abXd; inserted, it would
    // give abXcd.
    keys(at(row, col + 2) + "mouse click left \"X\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1) << "a focus moved by the mouse gives no 24";
    EXPECT_STREQ(b, "abXd") << "the editor started at the clicked column";
    EXPECT_EQ(r.field, fb);
}

TEST_F(CuiMouse, HeldScrollArrowScrollsAndTheFocusFollows) {
    cui_geometry g{};
    cui_handle h = tall_dialog(&g);
    // The right frame is at left + width - 1, and the scroll arrows stand one column inside it.
    const int col = g.left + g.width - 2;
    keys(at(g.last_body_row, col) + "mouse press left pause 1s mouse release left Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    // The geometry was read before the run, so it is queried again. A single step would leave the
    // first visible line at 1; more than 5 shows that the held button repeats.
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_GT(g.first_visible_line, 5) << "scrolled again and again while held";
    EXPECT_NE(std::string(r.field->label), "L00") << "the focus moved into view";
    EXPECT_EQ(find_row(r.field->label), g.first_body_row) << "onto the first visible field" << dump();
    // The group drawn again around the new focus stays inside the body.
    EXPECT_EQ(text(g.top, g.left, g.left + 4), "\xC9\xCD\xCD\xCD") << dump();
    EXPECT_EQ(text(g.last_body_row + 1, g.left + 1, g.left + 5), "\xC4\xC4\xC4\xC4") << dump();
    EXPECT_EQ(text(g.top + g.height - 1, g.left, g.left + 4), "\xC8\xCD\xCD\xCD") << dump();
}

TEST_F(CuiMouse, UpArrowMovesTheFocusToTheLastVisibleField) {
    cui_geometry g{};
    cui_handle h = tall_dialog(&g);
    const int col = g.left + g.width - 2;
    // Ctrl+End puts the view at the end with the focus on the last field; the up arrow then
    // scrolls that field out at the bottom.
    keys("Ctrl+End " + at(g.first_body_row, col) + "mouse click left Esc");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 2);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(find_row(r.field->label), g.last_body_row) << "onto the last visible field" << dump();
}

TEST_F(CuiMouse, ListScrollArrowsMoveTheItems) {
    static const char kMany[] = "a1\na2\na3\na4\na5\na6\na7\na8";
    int16_t sel = 0;
    cui_field_def* f = field(kCuiList, "Many", &sel, 4, 3, 0, kMany);
    f->value_row = -1;
    cui_handle h = dialog({f});
    int top = find_row("a1");
    int col = find_col(top, "a1") + 4;
    ASSERT_EQ(ch(top, col), 0x18) << dump();
    // The list shows 3 of its 8 items, with the down arrow two rows below the up arrow. Two clicks
    // move the view from a1-a3 to a3-a5; item 0 would then lie above the box, so sel is carried
    // along to 2.
    keys(at(top + 2, col) + "mouse click left " + at(top + 2, col) + "mouse click left Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(text(top, col - 4, col - 2), "a3") << dump();
    EXPECT_EQ(sel, 2) << "the current item is kept inside the box";
}

}  // namespace
}  // namespace cuitest
