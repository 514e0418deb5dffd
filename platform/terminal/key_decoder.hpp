// Turns the bytes that a terminal sends in raw mode into the scan codes of the PC keys they stand
// for, and xterm SGR mouse reports into mouse events.
//
// Understood (xterm, VT220 and the Linux console):
//   printable ASCII           the character's key, with Shift where needed (US layout)
//   0Dh Enter   09h Tab   08h and 7Fh Backspace   lone ESC Esc
//   01h-1Ah     Ctrl with a letter (03h is Ctrl+C, a key like the others); 00h Ctrl+2,
//               1Bh-1Fh Ctrl with [ \ ] 6 - as an AT keyboard gives them, except:
//   1Ch         Ctrl+\ is taken for Ctrl+Break, which no terminal has a key for
//   ESC x       Alt with the key of x (ESC a Alt+A, ESC A Alt+Shift+A, ESC 01h Ctrl+Alt+A)
//   ESC [ A-D, ESC O A-D            arrows;  ESC [ H / ESC [ 1~ / ESC [ 7~ / ESC O H  Home;
//   ESC [ F / ESC [ 4~ / ESC [ 8~ / ESC O F  End;  ESC [ 2~ Ins  ESC [ 3~ Del
//   ESC [ 5~ PgUp  ESC [ 6~ PgDn   ESC [ E keypad 5   ESC [ Z Shift+Tab
//   ESC O P-S, ESC [ 11~-15~, ESC [ [ A-E   F1-F5;  ESC [ 17~-21~ F6-F10;  ESC [ 23~ 24~ F11 F12
//   ESC [ 1;m X, ESC [ n;m ~        the same keys with xterm's modifier parameter m
//                                   (m-1: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta taken as Alt)
//   ESC [ < b;x;y M / m             an SGR mouse report
//   ESC [ ? flags u                 the answer to the query of the keyboard protocol that reports
//                                   every key's press and release (kitty_keys.hpp)
// With that protocol on (set_key_events), "ESC [ code ; mods:event u" and the letter and "~"
// sequences with an event type give one key going down or up; repeats are dropped, and the
// modifiers come as keys of their own.
// Other escape sequences are dropped whole, and so are non-ASCII UTF-8 characters: no key of the
// US keyboard types them.
//
// Sequences may arrive split across reads: bytes that may still begin a longer sequence are kept
// until the next feed(). flush() says that no more bytes came in time: a kept ESC is then the Esc
// key, and ESC with a partial sequence is Alt with the byte after ESC, the rest read as keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/input/scancodes.hpp"

namespace pcsim::terminal {

struct MouseReport {
    enum class Action : uint8_t { Press, Release, Motion, WheelUp, WheelDown };
    enum class Button : uint8_t { Left, Middle, Right, None };

    Action action;
    Button button;
    int column;  // text cells from 0
    int row;
    bool shift;
    bool alt;
    bool ctrl;

    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// One PC key going down or coming up, from a terminal that reports both.
struct KeyEvent {
    input::Key key;
    bool down;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// One key press (its make and break bytes with its modifiers'), one mouse report, or one key
// going down or up.
using TerminalInput = std::variant<input::ScanBytes, MouseReport, KeyEvent>;

class KeyDecoder {
  public:
    // Decodes what the bytes complete.
    std::vector<TerminalInput> feed(std::span<const uint8_t> bytes);

    // Decodes the bytes kept from earlier feeds as complete.
    std::vector<TerminalInput> flush();

    // True when bytes are kept that a later byte may still extend.
    bool pending() const { return !kept_.empty(); }

    // Key events in place of key presses, once the terminal reports releases.
    void set_key_events(bool on) { key_events_ = on; }
    bool key_events() const { return key_events_; }
    // True once after the terminal answered the protocol's query.
    bool take_key_events_offered() {
        const bool o = offered_;
        offered_ = false;
        return o;
    }

  private:
    std::vector<TerminalInput> decode(bool final);

    std::string kept_;
    bool key_events_ = false;
    bool offered_ = false;
};

}  // namespace pcsim::terminal
