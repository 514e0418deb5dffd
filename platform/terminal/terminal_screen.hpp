// The simulated PC's text screen on the real terminal, and the terminal's keys read back.
//
// The terminal is put in raw mode: Ctrl-C, Ctrl-\ and Ctrl-Z arrive as bytes, never as signals,
// and every byte is decoded by KeyDecoder (curses' own key decoding is off). Output goes through
// curses, which sends only what differs from what the terminal shows; render() itself draws only
// the cells that changed since the last call, and everything after the terminal's size changed.
// A terminal smaller than the screen shows its top-left part.
//
// open() sets the process's LC_CTYPE from the environment, so that a UTF-8 terminal gets UTF-8.
// The terminal is given back by close(), by the destructor, and at exit (std::atexit) when the
// program ends without either.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/screen/text_view.hpp"
#include "platform/terminal/cell_style.hpp"
#include "platform/terminal/half_blocks.hpp"
#include "platform/terminal/key_decoder.hpp"

struct screen;  // curses' SCREEN

namespace pcsim::terminal {

class TerminalScreen {
  public:
    // Takes over the terminal of standard input and output. Nothing, with the reason in `error`,
    // when they are not a terminal or curses cannot use it.
    static std::unique_ptr<TerminalScreen> open(std::string& error);

    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Shows the screen. Cheap when nothing changed; call it whenever the simulated screen may
    // have changed and after poll_input() reported a resize.
    void render(const screen::TextScreenView& view);

    // True when the terminal shows the view as it is (cells, geometry, cursor), or shows nothing
    // at all (suspended or closed), so that render() has nothing to do.
    bool shows(const screen::TextScreenView& view) const;

    // A graphics frame as half blocks (24-bit colour where the terminal has it, else the nearest
    // of 256, else of 8), drawing the cells that changed; the next text view is drawn whole.
    void render_picture(const HalfBlockPicture& picture);
    bool shows_picture(const HalfBlockPicture& picture) const;
    int rows() const { return term_rows_; }
    int cols() const { return term_cols_; }

    // The keys and mouse reports that arrived since the last call. A terminal that answers the
    // query of the protocol reporting every key's press and release (sent at open) is switched to
    // it, and its keys then come as KeyEvents, modifiers alone included. Does not wait, except a few
    // milliseconds for the rest of an escape sequence whose first bytes arrived.
    std::vector<TerminalInput> poll_input();

    bool reports_key_releases() const { return decoder_.key_events(); }

    // True once after the terminal's size changed.
    bool take_resized();

    // Hands the terminal to a child process (restoring its normal mode) and takes it back,
    // redrawing everything at the next render().
    void suspend();
    void resume();

    // Asks the terminal for mouse reports (xterm's button-event tracking in SGR form), which
    // poll_input() then returns; off again while a child has the terminal and at the end.
    void set_mouse_reporting(bool on);

    // Restores the terminal; the object does nothing more afterwards.
    void close();

  private:
    explicit TerminalScreen(struct ::screen* term);

    void draw_cell(int row, int col, uint8_t ch, uint8_t attr, bool blink_enabled, bool mono);
    int colour_number(uint32_t rgb) const;
    int cursor_mode(const screen::TextScreenView& view) const;  // curs_set()'s 0, 1 or 2
    void update_cursor(const screen::TextScreenView& view);
    bool check_size();

    struct ::screen* term_;
    KeyDecoder decoder_;
    int colours_ = 0;
    int term_rows_ = 0;
    int term_cols_ = 0;
    bool resized_ = false;
    bool suspended_ = false;
    bool closed_ = false;
    bool mouse_reporting_ = false;
    int cursor_mode_ = -1;  // the last curs_set() value, -1 when unknown
    int shown_cursor_row_ = -1;
    int shown_cursor_col_ = -1;

    // What the terminal shows: the view's cells as last drawn, empty when all must be drawn.
    std::vector<uint8_t> shown_;
    int shown_rows_ = 0;
    int shown_cols_ = 0;
    bool shown_blink_ = false;
    bool shown_mono_ = false;
    HalfBlockPicture shown_picture_;  // empty unless a picture is shown
};

}  // namespace pcsim::terminal
