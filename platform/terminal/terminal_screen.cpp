/*
 * Draws a text screen or a half-block picture through curses and reads the terminal's input as raw
 * bytes. Each draw compares the new frame with a copy of the last one and hands curses the cells
 * that differ. A resize or a resume empties both copies, and drawing one kind of frame empties the
 * other's, which forces a full redraw. Input runs from wgetch() through decoder_, whose key-event
 * state also decides which sequences suspend(), resume() and close() write. While suspended or
 * closed, nothing is drawn or read.
 */
#include "platform/terminal/terminal_screen.hpp"

// Both macros must come before curses.h: the first makes it declare the wide-character calls used
// below, such as setcchar(), and the second keeps its functions from also being macros, which
// would rewrite ordinary C++ names.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/cp437.hpp"
#include "platform/terminal/kitty_keys.hpp"

namespace pcsim::terminal {

namespace {

// How long the rest of an escape sequence may take to arrive after its first bytes.
constexpr int kEscapeWaitMs = 25;

constexpr const char* kMouseReportsOn = "\033[?1002h\033[?1006h";
constexpr const char* kMouseReportsOff = "\033[?1006l\033[?1002l";

// The sequence bypasses curses, so it is flushed at once to keep its place relative to the mode
// changes around it.
void write_to_terminal(const char* sequence) {
    std::fputs(sequence, stdout);
    std::fflush(stdout);
}

// An exit handler has no TerminalScreen to ask, so it switches both modes off whether or not they
// were on. It writes nothing when curses has already left the screen, as during suspend().
void restore_terminal_at_exit() {
    if (!isendwin()) {
        write_to_terminal(kMouseReportsOff);
        write_to_terminal(kKittyPop);
        endwin();
    }
}

attr_t curses_attributes(const TerminalCellStyle& style) {
    attr_t a = A_NORMAL;
    if (style.bold) a |= A_BOLD;
    if (style.blink) a |= A_BLINK;
    if (style.underline) a |= A_UNDERLINE;
    return a;
}

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::open(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    // The locale must be set before newterm(), because curses looks at it when choosing how to
    // write wide characters.
    std::setlocale(LC_CTYPE, "");
    // Unlike initscr(), which ends the process on failure, newterm() returns null, so the reason
    // can be handed to the caller.
    struct ::screen* term = newterm(nullptr, stdout, stdin);
    if (term == nullptr) {
        const char* name = std::getenv("TERM");
        error = std::string("the terminal type \"") + (name ? name : "") + "\" is not known to curses";
        return nullptr;
    }
    // A function-local static is initialised once, so opening a second screen does not register
    // the handler again.
    static const bool registered = std::atexit(restore_terminal_at_exit) == 0;
    (void)registered;
    return std::unique_ptr<TerminalScreen>(new TerminalScreen(term));
}

TerminalScreen::TerminalScreen(struct ::screen* term) : term_(term) {
    set_term(term_);
    raw();
    noecho();
    // Without newline translation Enter arrives as 13 and stays distinct from Ctrl-J, which is 10.
    nonl();
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    // With no delay wgetch() returns ERR when no input waits, which is what ends the read loop in
    // poll_input().
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // COLORS has its value only after start_color(). Without colour support colours_ stays 0, and
    // the drawing code falls back to attributes alone.
    if (has_colors() && start_color() == OK) colours_ = COLORS;
    // The stored size starts at 0 by 0, so this call records the real one and leaves resized_ set:
    // the first take_resized() returns true.
    check_size();
    // A terminal that reports key releases answers the first query before the device attributes.
    write_to_terminal(kKittyQuery);
}

TerminalScreen::~TerminalScreen() {
    close();
}

void TerminalScreen::set_mouse_reporting(bool on) {
    if (closed_ || on == mouse_reporting_) return;
    mouse_reporting_ = on;
    // While suspended only the wish is recorded; resume() sends the sequence.
    if (!suspended_) write_to_terminal(on ? kMouseReportsOn : kMouseReportsOff);
}

// Safe to repeat, so the destructor may follow an explicit call. The mode sequences go out before
// endwin(), and are skipped while suspended because suspend() has already sent them.
void TerminalScreen::close() {
    if (closed_) return;
    if (mouse_reporting_ && !suspended_) write_to_terminal(kMouseReportsOff);
    if (decoder_.key_events() && !suspended_) write_to_terminal(kKittyPop);
    closed_ = true;
    set_term(term_);
    if (!isendwin()) endwin();
    delscreen(term_);
    term_ = nullptr;
}

void TerminalScreen::suspend() {
    if (closed_ || suspended_) return;
    suspended_ = true;
    if (mouse_reporting_) write_to_terminal(kMouseReportsOff);
    if (decoder_.key_events()) write_to_terminal(kKittyPop);
    // Saves the raw settings for reset_prog_mode() in resume(), so it must run before endwin()
    // restores the normal ones. The mouse and key-event flags are left as they are, telling
    // resume() what to switch on again.
    def_prog_mode();
    endwin();
    std::fflush(stdout);
}

void TerminalScreen::resume() {
    if (closed_ || !suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    if (mouse_reporting_) write_to_terminal(kMouseReportsOn);
    if (decoder_.key_events()) write_to_terminal(kKittyPush);
    // Curses does not know what a child wrote, so its idea of the screen is void: the next refresh
    // clears and repaints. Setting cursor_mode_ to -1 likewise forces the next text draw to call
    // curs_set().
    clearok(curscr, TRUE);
    shown_.clear();
    shown_picture_ = {};
    cursor_mode_ = -1;
    check_size();
}

bool TerminalScreen::take_resized() {
    const bool r = resized_;
    resized_ = false;
    return r;
}

bool TerminalScreen::check_size() {
    winsize ws{};
    int rows = LINES;
    int cols = COLS;
    // Some terminals report 0 by 0; curses' own LINES and COLS then stand.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    if (rows == term_rows_ && cols == term_cols_) return false;
    if (rows != LINES || cols != COLS) resize_term(rows, cols);
    term_rows_ = rows;
    term_cols_ = cols;
    // Beyond repainting, this brings in cells that were cut off before: the copies hold the whole
    // frame, so a comparison would take those cells as already shown.
    shown_.clear();
    shown_picture_ = {};
    resized_ = true;
    return true;
}

void TerminalScreen::draw_cell(int row, int col, uint8_t ch, uint8_t attr, bool blink_enabled, bool mono) {
    const TerminalCellStyle style = terminal_cell_style(attr, blink_enabled, mono, colours_);
    attr_t a = curses_attributes(style);
    int pair = 0;
    // With fewer than 8 colours a background other than 0 is shown in reverse video. Otherwise a
    // pair is allocated, and pair 0, the default colours, serves when none can be had.
    if (colours_ >= 8) {
        pair = alloc_pair(style.foreground, style.background);
        if (pair < 0) pair = 0;
    } else if (style.background != 0) {
        a |= A_REVERSE;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(screen::cp437_to_unicode(ch)), L'\0'};
    cchar_t cell;
    // The pair goes through the last argument, an ncurses extension taking an int, because the
    // short parameter before it cannot hold large pair numbers.
    setcchar(&cell, text, a, 0, &pair);
    mvwadd_wch(stdscr, row, col, &cell);
}

int TerminalScreen::cursor_mode(const screen::TextScreenView& view) const {
    const CursorShape shape = cursor_shape(view, term_rows_, term_cols_);
    return shape == CursorShape::Hidden ? 0 : (shape == CursorShape::Block ? 2 : 1);
}

void TerminalScreen::update_cursor(const screen::TextScreenView& view) {
    const int mode = cursor_mode(view);
    // Adding cells moves the window's cursor, so this has to follow the drawing; wrefresh() then
    // leaves the terminal's cursor here.
    if (mode != 0) wmove(stdscr, view.cursor_row, view.cursor_col);
    if (mode != cursor_mode_) {
        curs_set(mode);
        cursor_mode_ = mode;
    }
    shown_cursor_row_ = view.cursor_row;
    shown_cursor_col_ = view.cursor_col;
}

bool TerminalScreen::shows(const screen::TextScreenView& view) const {
    if (closed_ || suspended_) return true;
    const std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * view.cols * 2;
    // Rows and columns are compared besides the size, since 80 by 50 and 100 by 40 both take 8000
    // bytes. The size test also keeps memcmp() within shown_.
    if (shown_.size() != cell_bytes || view.rows != shown_rows_ || view.cols != shown_cols_ ||
        view.blink_enabled != shown_blink_ || view.mono != shown_mono_)
        return false;
    if (cell_bytes != 0 && std::memcmp(shown_.data(), view.cells, cell_bytes) != 0) return false;
    const int mode = cursor_mode(view);
    // The position of a hidden cursor does not matter, so moving it causes no redraw.
    return mode == cursor_mode_ &&
           (mode == 0 || (view.cursor_row == shown_cursor_row_ && view.cursor_col == shown_cursor_col_));
}

int TerminalScreen::colour_number(uint32_t rgb) const {
    if (colours_ >= 0x1000000) return int(rgb);  // a direct-colour terminal
    if (colours_ >= 256) return nearest_256(rgb);
    // The eight basic colours: a component counts from half its range.
    return (rgb >> 23 & 1) | (rgb >> 14 & 2) | (rgb >> 5 & 4);
}

bool TerminalScreen::shows_picture(const HalfBlockPicture& picture) const {
    return closed_ || suspended_ || picture == shown_picture_;
}

void TerminalScreen::render_picture(const HalfBlockPicture& picture) {
    if (closed_ || suspended_) return;
    set_term(term_);
    check_size();
    // A non-empty shown_ means text is on the terminal. When this is false both pictures have the
    // same dimensions, so one index serves both below.
    const bool full =
        shown_picture_.cols != picture.cols || shown_picture_.rows != picture.rows || !shown_.empty();
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    const int rows = std::min(picture.rows, term_rows_);
    const int cols = std::min(picture.cols, term_cols_);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // The stride is the picture's full width, not the clipped cols, or rows would shear on
            // a narrow terminal.
            const std::size_t at = static_cast<std::size_t>(r) * picture.cols + c;
            const HalfBlockCell& cell = picture.cells[at];
            if (!full && shown_picture_.cells[at] == cell) continue;
            const bool text = cell.overlay != 0;
            int pair = 0;
            if (colours_ >= 8) {
                pair = alloc_pair(colour_number(text ? cell.overlay_colour : cell.top),
                                  colour_number(cell.bottom));
                if (pair < 0) pair = 0;
            }
            // The upper half block paints the top half in the foreground colour and leaves the
            // bottom half to the background. An overlay character takes the whole cell, with the
            // bottom colour behind it.
            const wchar_t ch[2] = {static_cast<wchar_t>(text ? cell.overlay : U'\u2580'), L'\0'};
            cchar_t out;
            setcchar(&out, ch, A_NORMAL, 0, &pair);
            mvwadd_wch(stdscr, r, c, &out);
        }
    }
    shown_picture_ = picture;
    shown_.clear();  // the text screen is drawn whole when it comes back
    if (cursor_mode_ != 0) {
        curs_set(0);
        cursor_mode_ = 0;
    }
    wrefresh(stdscr);
}

void TerminalScreen::render(const screen::TextScreenView& view) {
    if (closed_ || suspended_) return;
    set_term(term_);
    check_size();
    shown_picture_ = {};
    const std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * view.cols * 2;
    const bool full = shown_.size() != cell_bytes || view.rows != shown_rows_ || view.cols != shown_cols_ ||
                      view.blink_enabled != shown_blink_ || view.mono != shown_mono_;
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    const int rows = std::min(view.rows, term_rows_);
    const int cols = std::min(view.cols, term_cols_);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // A cell is a character byte followed by its attribute: row 1, column 2 of an
            // 80-column view starts at (80 + 2) * 2 = 164.
            const std::size_t at = (static_cast<std::size_t>(r) * view.cols + c) * 2;
            const uint8_t ch = view.cells[at];
            const uint8_t attr = view.cells[at + 1];
            if (!full && shown_[at] == ch && shown_[at + 1] == attr) continue;
            draw_cell(r, c, ch, attr, view.blink_enabled, view.mono);
        }
    }
    shown_.assign(view.cells, view.cells + cell_bytes);
    shown_rows_ = view.rows;
    shown_cols_ = view.cols;
    shown_blink_ = view.blink_enabled;
    shown_mono_ = view.mono;
    update_cursor(view);
    wrefresh(stdscr);
}

std::vector<TerminalInput> TerminalScreen::poll_input() {
    std::vector<TerminalInput> out;
    if (closed_ || suspended_) return out;
    set_term(term_);
    const auto read_available = [&] {
        std::vector<uint8_t> bytes;
        // Drains everything waiting, so that a sequence reaches the decoder in as few pieces as
        // possible. Curses codes above 0xFF are not bytes and are not passed on.
        for (int ch = wgetch(stdscr); ch != ERR; ch = wgetch(stdscr)) {
            if (ch == KEY_RESIZE) {
                check_size();
            } else if (ch >= 0 && ch <= 0xFF) {
                bytes.push_back(static_cast<uint8_t>(ch));
            }
        }
        const std::vector<TerminalInput> decoded = decoder_.feed(bytes);
        out.insert(out.end(), decoded.begin(), decoded.end());
    };
    read_available();
    // Each round waits for one byte, then takes whatever came with it. Silence for the whole wait
    // makes flush() settle the unfinished sequence, as when Esc was pressed alone.
    while (decoder_.pending()) {
        // The first bytes of an escape sequence came; give the rest a moment.
        wtimeout(stdscr, kEscapeWaitMs);
        const int ch = wgetch(stdscr);
        // Back to not waiting, or read_available() would pause at the end of its drain.
        wtimeout(stdscr, 0);
        if (ch == ERR) {
            const std::vector<TerminalInput> decoded = decoder_.flush();
            out.insert(out.end(), decoded.begin(), decoded.end());
            break;
        }
        if (ch == KEY_RESIZE) check_size();
        if (ch >= 0 && ch <= 0xFF) {
            const uint8_t b = static_cast<uint8_t>(ch);
            const std::vector<TerminalInput> decoded = decoder_.feed({&b, 1});
            out.insert(out.end(), decoded.begin(), decoded.end());
        }
        read_available();
    }
    // The push is sent once, when the offer is first seen, so that one pop in suspend() or close()
    // balances it.
    if (decoder_.take_key_events_offered() && !decoder_.key_events()) {
        write_to_terminal(kKittyPush);
        decoder_.set_key_events(true);
    }
    return out;
}

}  // namespace pcsim::terminal
