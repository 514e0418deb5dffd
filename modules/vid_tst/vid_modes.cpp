// The mode subtest: every page of the twelve standard BIOS modes, each with a picture of its
// colours and a screen of its rows and columns.

#include <cstdio>
#include <cstring>
#include <string>

#include "console/clcolor.hpp"
#include "console/clvideo.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

namespace {

// Steps through the BIOS video modes in a table and has the operator, or a timed delay, pass each
// screen. For each row, vid_mode_run builds two announcement lines, shows them on an intro screen
// in mode 3, then switches to the mode under test. There vid_mode_pages draws two screens per
// page, a colour picture and a grid of row and column numbers. One static mode_run record carries
// the current mode, the pass flag and the continue flag between these functions. It must be reset
// before the first mode, and its current mode set before the pages are shown.
enum class picture : uint8_t { colour_boxes, four_colour_boxes, two_colour_boxes, grid256 };

// One line of the mode table. The pages, rows, cols and colours figures drive the loops and also
// fill the messages, so a wrong figure both draws a wrong screen and tells the operator to expect
// it.
struct mode_row {
    uint8_t mode;
    int pages, rows, cols, colours;
    // Chosen per mode rather than derived from colours, as the two-colour routine must also tell
    // text, 350-line, 200-line and 480-line modes apart.
    picture kind;
    // Number of the message with the mode's name. Modes with the same resolution share one: 0x04,
    // 0x0D and 0x13 all use 26, the 320x200 name.
    int name_msg;
};

// Modes run in this order, not by number. The explicit size of 12 means a removed row would leave
// a zeroed entry at the end, which would run as mode 0 with no pages, so change the size together
// with the rows.
constexpr mode_row kModes[12] = {
    {0x01, 8, 25, 40, 16, picture::colour_boxes, 23},    {0x03, 8, 25, 80, 16, picture::colour_boxes, 24},
    {0x07, 8, 25, 80, 2, picture::two_colour_boxes, 25}, {0x04, 1, 25, 40, 4, picture::four_colour_boxes, 26},
    {0x06, 1, 25, 80, 2, picture::two_colour_boxes, 27}, {0x0D, 8, 25, 40, 16, picture::colour_boxes, 26},
    {0x0E, 4, 25, 80, 16, picture::colour_boxes, 27},    {0x10, 2, 25, 80, 16, picture::colour_boxes, 29},
    {0x0F, 2, 25, 80, 2, picture::two_colour_boxes, 30}, {0x11, 1, 30, 80, 2, picture::two_colour_boxes, 31},
    {0x12, 1, 30, 80, 16, picture::colour_boxes, 31},    {0x13, 1, 25, 40, 256, picture::grid256, 26},
};

// State of one run, shared through run(). The defaults are the starting values: passed, and
// willing to go on.
struct mode_run {
    bool gray = false;
    // The mode under test. It is needed again after a rejected screen, when the mode must be set a
    // second time, and it supplies the number in the error text.
    uint8_t current = 0;
    // The two announcement lines for the intro screen, each holding 80 characters and a
    // terminator. Longer formatted text is cut by snprintf.
    char text[2][81] = {};
    // Goes from 1 to 0 at the first rejected screen and is not raised again within the run, so one
    // bad page fails the whole test.
    int result = 1;
    // Holds what tm_report_error returned last; zero stops the current mode and the modes after
    // it.
    int go_on = 1;
};

mode_run& run() {
    // A function-local static lives for the whole program, so values from an earlier run are still
    // here until vid_mode_run assigns a fresh record.
    static mode_run r;
    return r;
}

// A box of the given width: top, middle and bottom rows from (row, col).
void box(int row, int col, int width, int middle_rows = 1) {
    // The width counts both corners, so width 9 leaves 7 inner cells. It must be at least 2,
    // because a negative difference cast to size_t would ask for an enormous string. The height is
    // middle_rows plus 2.
    std::string top(1, '\xDA'), mid(1, '\xB3'), bottom(1, '\xC0');
    top += std::string(size_t(width - 2), '\xC4') + '\xBF';
    mid += std::string(size_t(width - 2), ' ') + '\xB3';
    bottom += std::string(size_t(width - 2), '\xC4') + '\xD9';
    cl_str_attr_put(top.c_str(), 0x07, row, col);
    for (int i = 1; i <= middle_rows; ++i) cl_str_attr_put(mid.c_str(), 0x07, row + i, col);
    cl_str_attr_put(bottom.c_str(), 0x07, row + middle_rows + 1, col);
}

// Sixteen boxes in two rows of eight, with tops at rows 7 and 11. Each box is three rows high,
// which leaves row 10 free between them.
void vid_color_boxes(const mode_row&) {
    const bool wide = cl_vcolumns_get() > 40;
    for (int i = 0; i < 16; ++i) {
        int k = i % 8, row = i < 8 ? 7 : 11;
        // The step is one cell more than the box width, 10 against 9 or 5 against 4, so neighbours
        // stay one column apart. The eighth box ends at column 78 or 38, inside the screen.
        int col = wide ? 10 * k : 5 * k;
        box(row, col, wide ? 9 : 4);
        int first = col + 1, last = wide ? col + 7 : col + 2;
        // The solid block 0xDB shows just the foreground, so using i as the attribute paints
        // colour i on black. With 80 columns, i = 10 gives k = 2, row 11 and col 20, and fills row
        // 12 from column 21 to 27.
        for (int c = first; c <= last; ++c) cl_char_attr_put(0xDB, uint8_t(i), row + 1, c);
    }
}

// Four boxes side by side with their tops on row 10. The table uses this for mode 0x04 alone,
// which has 40 columns: the boxes start at columns 5, 13, 21 and 29, and the fill covers the three
// inner cells, for example 30 to 32 in the last one.
void vid_four_color_boxes(const mode_row&) {
    const bool wide = cl_vcolumns_get() > 40;
    for (int i = 0; i < 4; ++i) {
        int col = wide ? 5 + 20 * i : 5 + 8 * i;
        box(10, col, wide ? 20 : 5);
        int first = wide ? 6 + 20 * i : 6 + 8 * i, last = wide ? 13 + 20 * i : 8 + 8 * i;
        for (int c = first; c <= last; ++c) cl_char_attr_put(0xDB, uint8_t(i), 11, c);
    }
}

// Two boxes, one per colour, filled either with block characters or with single pixels depending
// on the mode. The table rows that come here all have 80 columns, so the boxes span columns 10 to
// 29 and 50 to 69.
void vid_two_color_boxes(const mode_row& row) {
    const bool wide = cl_vcolumns_get() > 40;
    for (int i = 0; i < 2; ++i) {
        box(10, wide ? 10 + 40 * i : 10 + 12 * i, wide ? 20 : 8);
        // Mode 0x07 is a text mode and has no pixels to write, and the pixel rows below are worked
        // out for 200 and 480 lines, not for the 350 of mode 0x0F. Both therefore fill the 18
        // inner cells with block characters.
        if (row.mode == 0x07 || row.mode == 0x0F) {
            for (int c = 11 + 40 * i; c <= 28 + 40 * i; ++c) cl_char_attr_put(0xDB, uint8_t(i), 11, c);
        } else {
            const bool tall = row.rows == 30;
            const int y0 = tall ? 177 : 88, lines = tall ? 14 : 9;
            for (int y = y0; y < y0 + lines; ++y) {
                // Characters are 8 pixels wide, so inner columns 11 to 28 cover x 88 to 231.
                // Drawing from 90 to 229 leaves two pixels free on each side. The second box is 40
                // columns further on, which is 320 pixels.
                for (int x = 90 + 320 * i; x < 90 + 320 * i + 140; ++x) bios_pixel_put(y, x, uint8_t(i));
            }
        }
    }
}

// Draws a 16 by 16 lattice from line characters, then paints one colour number into each cell with
// pixels, because a text cell is too coarse for the gaps between the lines.
void vid_256_grid(const mode_row&) {
    std::string top(1, '\xDA'), mid(1, '\xC3'), bottom(1, '\xC0');
    // Fifteen inner joints plus the closing pair added after the loop give 16 cells. Each string
    // is 33 characters long and covers columns 3 to 35.
    for (int i = 0; i < 15; ++i) {
        top += "\xC4\xC2";
        mid += "\xC4\xC5";
        bottom += "\xC4\xC1";
    }
    top += "\xC4\xBF";
    mid += "\xC4\xB4";
    bottom += "\xC4\xD9";
    cl_str_attr_put(top.c_str(), 0x07, 2, 3);
    for (int r = 3; r <= 17; ++r) cl_str_attr_put(mid.c_str(), 0x07, r, 3);
    cl_str_attr_put(bottom.c_str(), 0x07, 18, 3);
    for (int i = 0; i < 256; ++i) {
        // Cells repeat every two characters across (16 pixels) and every character row down (8
        // lines), in step with the lattice. The low four bits of the colour pick the column and
        // the high four the row: i = 90 is column 10, row 5, so its patch starts at x 191, y 63
        // and is 10 by 3 pixels.
        int x0 = 31 + 16 * (i % 16), y0 = 23 + 8 * (i / 16);
        for (int y = y0; y < y0 + 3; ++y) {
            for (int x = x0; x < x0 + 10; ++x) bios_pixel_put(y, x, uint8_t(i));
        }
    }
}

// Numbers the rows down the left side and the columns across rows 3 and 4, so that a missing or
// cut-off line or column can be seen. The labels use the table's figures, while the cleared area
// uses the size the console reports.
void vid_text_grid(const mode_row& row) {
    const int rows = cl_vrows_get(), cols = cl_vcolumns_get();
    // Wipes the picture and the old messages but leaves the mode name on row 0 and the prompts on
    // the last rows. vid_mode_pages writes the page and expectation lines again after this.
    for (int r = 2; r <= rows - 4; ++r) {
        for (int c = 0; c < cols; ++c) cl_char_attr_put(' ', 0x07, r, c);
    }
    for (int r = 0; r < row.rows; ++r) {
        cl_cur_pos_put(r, 3);
        // Labels are two characters wide, in columns 3 and 4. The column digits later overwrite
        // the label of row 5, but column 5 puts the same digit 5 in the same place, so it still
        // reads correctly.
        tm_stdout(tm_format("%2d", r + 1));
    }
    for (int c = 1; c <= row.cols; ++c) {
        // Tens go on row 3 and units on row 4, both at the zero-based position c - 1. Column 20
        // shows a 2 above a 0 at position 19, and column 23 shows only a 3.
        if (c % 10 != 0) {
            cl_cur_pos_put(4, c - 1);
            tm_stdout(tm_format("%d", c % 10));
        } else {
            cl_cur_pos_put(3, c - 1);
            tm_stdout(tm_format("%d", c / 10));
            cl_cur_pos_put(4, c - 1);
            tm_stdout("0");
        }
    }
}

// Fills in the mode's name as well as drawing the picture. The caller's buffer must have 81 bytes,
// and vid_mode_pages relies on this call to have set the name before the second screen.
void vid_mode_picture(char* name, const mode_row& row) {
    std::memset(name, 0, 81);
    std::snprintf(name, 81, "%s", vid_msg_text(row.name_msg));
    switch (row.kind) {
        case picture::colour_boxes:
            vid_color_boxes(row);
            break;
        case picture::four_colour_boxes:
            vid_four_color_boxes(row);
            break;
        case picture::two_colour_boxes:
            vid_two_color_boxes(row);
            break;
        case picture::grid256:
            vid_256_grid(row);
            break;
    }
}

// The messages are used as printf formats, so they must take one number for the pages, and rows,
// columns and colours in that order, in every language.
void vid_mode_text(const mode_row& row, int pages_msg, int contents_msg) {
    mode_run& s = run();
    std::memset(s.text, 0, sizeof s.text);
    std::snprintf(s.text[0], sizeof s.text[0], vid_msg_text(pages_msg), row.pages);
    std::snprintf(s.text[1], sizeof s.text[1], vid_msg_text(contents_msg), row.rows, row.cols, row.colours);
}

// Shows the announcement in text mode 3, so that it stays readable whatever mode was tested
// before. The lines argument may be at most 2, the number of texts in the shared record.
void vid_mode_intro(int title, int lines) {
    vid_mode_set(3);
    uint8_t attr = cl_norm_color_get();
    cl_scr_fill(attr);
    cl_border(attr);
    const bool interactive = vid().cfg.interactive != 0;
    // Lines are written two rows apart, so half the height less the count of steps centres the
    // block. With 25 rows and two lines the title starts at 12 - 7 = 5 when interactive and ends
    // with the prompt on row 17; otherwise it starts at row 7 and ends at 15.
    int row = cl_vrows_get() / 2 - (lines + (interactive ? 5 : 3));
    cl_str_ctr(vid_msg_text(kVmTitle), attr, row);
    cl_str_ctr(vid_msg_text(title), attr, row += 2);
    cl_str_ctr(vid_msg_text(kVmEmpty), attr, row += 2);
    for (int i = 0; i < lines; ++i) cl_str_ctr(run().text[i], attr, row += 2);
    if (interactive) {
        cl_str_ctr(vid_msg_text(kVmEmpty), attr, row += 2);
        cl_str_ctr(vid_msg_text(kVmPressShow), attr, row += 2);
        enter_key_wait();
    } else {
        cl_delay(4000);
    }
}

// Uses BIOS interrupt 10h, function 05h, which makes the page in AL the displayed one. Pages count
// from 0, while the operator is shown p + 1.
void vid_page_select(int page) {
    pcsim::Regs r;
    r.set_ah(0x05);
    r.set_al(uint8_t(page));
    pcsim::intr(0x10, r);
}

// Shows two screens on every page of the mode in s.current, which the caller must set first.
// Returns the result of the whole run so far, not of this mode alone.
int vid_mode_pages(const mode_row& row) {
    mode_run& s = run();
    vid_mode_set(s.current);
    if (s.current == 0x13) vid_dac_top_load(0x13);
    // Kept outside the loops because only the picture screen fills it, while the grid screen
    // writes the same name again.
    char name[81] = {};
    for (int p = 0; p < row.pages; ++p) {
        vid_page_select(p);
        cl_curs_off();
        for (int screen = 0; screen < 2; ++screen) {
            // The picture must come first, as it sets the name. The grid then clears the picture
            // from the same page before drawing.
            if (screen == 0)
                vid_mode_picture(name, row);
            else
                vid_text_grid(row);
            const int rows = cl_vrows_get();
            cl_str_ctr(name, 0x07, 0);
            cl_str_ctr(tm_format(vid_msg_text(kVmPageOf), p + 1, row.pages).c_str(), 0x07, rows - 6);
            // The grid screen asks about rows and columns, the picture screen about the number of
            // colours, or of grey shades on a monochrome monitor.
            std::string seen =
                screen == 1 ? tm_format(vid_msg_text(kVmSeeRowsCols), row.rows, row.cols)
                            : tm_format(vid_msg_text(s.gray ? kVmSeeGrays : kVmSeeColours), row.colours);
            cl_str_ctr(seen.c_str(), 0x07, rows - 5);
            // With nobody to answer, each screen just stays up for a fixed delay and counts as
            // seen, so the result is unchanged.
            if (!vid().cfg.interactive) {
                cl_delay(2000);
                continue;
            }
            cl_str_ctr(vid_msg_text(kVmCorrect), 0x07, rows - 3);
            cl_str_ctr(vid_msg_text(kVmIncorrect), 0x07, rows - 2);
            // A non-zero verdict means the screen was accepted. Everything below handles a
            // rejection.
            if (vid_verdict()) continue;
            s.result = 0;
            // The saved screen has to be back before the error is reported, because the display is
            // still in the mode that was just rejected.
            vid_screen_restore();
            s.go_on =
                tm_report_error(tm_format(vid_msg_text(kVmModeError), unsigned(s.current)).c_str(), 11, 1);
            if (!s.go_on) return s.result;
            // The restore and the report changed the display, so the mode, the page and the hidden
            // cursor must be set up again. The rejected screen is not repeated; the loop goes on
            // to the next screen or page.
            vid_mode_set(s.current);
            vid_page_select(p);
            cl_curs_off();
        }
    }
    vid_page_select(0);
    if (s.current == 0x13) vid_dac_top_clear();
    return s.result;
}

// Runs the whole table and returns 1 if no screen was rejected, otherwise 0. The gray flag changes
// only the wording shown, not the modes tested.
int vid_mode_run(bool gray) {
    mode_run& s = run();
    vid_screen_save();
    // Clears the result, the continue flag and the texts of an earlier run. The gray flag must be
    // stored after this, or the reset would wipe it.
    s = mode_run{};
    s.gray = gray;
    for (const mode_row& row : kModes) {
        if (!s.go_on) break;
        vid_mode_text(row, kVmPages, gray ? kVmPageGray : kVmPageColour);
        vid_mode_intro(kVmModeTest, 2);
        // The intro screen sets mode 3 by itself, so this is the mode for the pages that follow
        // it. The return value of the next call can be dropped because the result builds up in s.
        s.current = row.mode;
        vid_mode_pages(row);
    }
    // Also reached when the operator stops early, since the loop is left by break and not by
    // return.
    vid_screen_restore();
    return s.result;
}

}  // namespace

int vid_mode_test() {
    // Interrupt 23h is the one DOS raises for Ctrl-C, so the framework's break handler is
    // installed before the first screen can wait for a key.
    tm_vector_put(0x23, tm_break_handler_address());
    return vid_mode_run(cl_mono_monitor() != 0);
}
