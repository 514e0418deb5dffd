/*
 * Decodes a growing buffer of terminal bytes from the front, one key, mouse report or dropped
 * sequence at a time. feed() appends to kept_ and decode() walks it: an ESC goes through
 * parse_escape and parse_sequence to interpret, and an ASCII byte goes to byte_key. A sequence
 * that is not complete stops the walk and stays in kept_, to be parsed again from its ESC when
 * more bytes come, or broken up by flush(). Context carries the key-event mode down to interpret
 * and brings back whether the terminal answered the protocol query.
 */
#include "platform/terminal/key_decoder.hpp"

#include <array>
#include <optional>

#include "platform/terminal/kitty_keys.hpp"

namespace pcsim::terminal {

namespace {

using input::Key;

constexpr uint8_t kEsc = 0x1B;

// Escape sequences longer than this without their final byte are dropped.
constexpr std::size_t kMaxSequence = 32;

enum ModifierBits : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

struct KeyStroke {
    uint8_t modifiers;
    Key key;
};

// The modifiers are handed over in the fixed order Ctrl, Alt, Shift, and just the first n of the
// three slots are passed on.
std::optional<input::ScanBytes> to_scan_bytes(const KeyStroke& k) {
    std::array<Key, 3> mods{};
    std::size_t n = 0;
    if (k.modifiers & kCtrl) mods[n++] = Key::Ctrl;
    if (k.modifiers & kAlt) mods[n++] = Key::Alt;
    if (k.modifiers & kShift) mods[n++] = Key::Shift;
    return input::key_press({mods.data(), n}, k.key);
}

std::optional<TerminalInput> key_input(const KeyStroke& k) {
    if (auto bytes = to_scan_bytes(k)) return TerminalInput{*bytes};
    return std::nullopt;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t xterm_modifiers(int param) {
    // Both 0 and 1 mean no modifier. Otherwise 6 gives bits 5, Shift and Ctrl, and 9 gives bits 8,
    // Meta, which counts as Alt.
    if (param < 2) return 0;
    const int bits = param - 1;
    uint8_t m = 0;
    if (bits & 1) m |= kShift;
    if (bits & (2 | 8)) m |= kAlt;
    if (bits & 4) m |= kCtrl;
    return m;
}

// The key that one byte outside an escape sequence stands for.
std::optional<KeyStroke> byte_key(uint8_t b) {
    static constexpr Key kLetters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I,
                                       Key::J, Key::K, Key::L, Key::M, Key::N, Key::O, Key::P, Key::Q, Key::R,
                                       Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z};
    // The special bytes must be tested before the Ctrl+letter range below, which also spans 08h,
    // 09h and 0Dh: without these cases Enter would come out as Ctrl+M. 0Ah has no case here and so
    // becomes Ctrl+J.
    switch (b) {
        case 0x0D:
            return KeyStroke{0, Key::Enter};
        case 0x09:
            return KeyStroke{0, Key::Tab};
        case 0x08:
        case 0x7F:
            return KeyStroke{0, Key::Backspace};
        case kEsc:
            return KeyStroke{0, Key::Esc};
        case 0x00:
            return KeyStroke{kCtrl, Key::D2};
        case 0x1C:
            return KeyStroke{0, Key::Break};
        case 0x1D:
            return KeyStroke{kCtrl, Key::RBracket};
        case 0x1E:
            return KeyStroke{kCtrl, Key::D6};
        case 0x1F:
            return KeyStroke{kCtrl, Key::Minus};
        default:
            break;
    }
    // 01h is A, so the table index is one less than the byte: 03h takes entry 2, C.
    if (b >= 0x01 && b <= 0x1A) return KeyStroke{kCtrl, kLetters[b - 1]};
    if (b >= 0x20 && b <= 0x7E) {
        const std::optional<input::CharKey> ck = input::key_for_char(static_cast<char>(b));
        if (ck) return KeyStroke{static_cast<uint8_t>(ck->shift ? kShift : 0), ck->key};
    }
    return std::nullopt;
}

// The key of a CSI or SS3 sequence ending in a letter.
std::optional<Key> letter_key(char final) {
    switch (final) {
        case 'A':
            return Key::Up;
        case 'B':
            return Key::Down;
        case 'C':
            return Key::Right;
        case 'D':
            return Key::Left;
        case 'H':
            return Key::Home;
        case 'F':
            return Key::End;
        case 'E':
            return Key::KP5;
        case 'P':
            return Key::F1;
        case 'Q':
            return Key::F2;
        case 'R':
            return Key::F3;
        case 'S':
            return Key::F4;
        default:
            return std::nullopt;
    }
}

// The key of a CSI sequence ending in "~".
std::optional<Key> tilde_key(int number) {
    switch (number) {
        case 1:
        case 7:
            return Key::Home;
        case 2:
            return Key::Ins;
        case 3:
            return Key::Del;
        case 4:
        case 8:
            return Key::End;
        case 5:
            return Key::PgUp;
        case 6:
            return Key::PgDn;
        case 11:
            return Key::F1;
        case 12:
            return Key::F2;
        case 13:
            return Key::F3;
        case 14:
            return Key::F4;
        case 15:
            return Key::F5;
        case 17:
            return Key::F6;
        case 18:
            return Key::F7;
        case 19:
            return Key::F8;
        case 20:
            return Key::F9;
        case 21:
            return Key::F10;
        case 23:
            return Key::F11;
        case 24:
            return Key::F12;
        // Numbers without a key give nothing. Among them are the bracketed-paste marks 200 and
        // 201, so pasted text between them is read as ordinary typing.
        default:
            return std::nullopt;
    }
}

// A control sequence split into its parts: ESC [ or ESC O, an optional private marker, numeric
// parameters separated by ";", and a final byte.
struct Sequence {
    char introducer;  // '[' or 'O'
    char marker;      // '<', '?', '=' or '>'; 0 for none
    std::vector<int> params;
    char final;
    std::vector<int> subs;  // each parameter's second ":" part, 0 for none
};

// What the decoder's mode asks of a sequence and what a sequence tells it.
struct Context {
    bool key_events;
    // Set by interpret and copied to the decoder at the end of decode(). It is raised there but
    // not lowered.
    bool offered = false;
};

// A key of the protocol that reports releases: down or up by the event type; repeats dropped.
std::optional<TerminalInput> key_event(const Sequence& s, std::optional<Key> key) {
    // The event type is the ":" part of the second parameter. "97;1:3" gives params 97, 1 and subs
    // 0, 3, so event 3. A missing or zero part means a press. The modifiers in params[1] are not
    // used here, since they arrive as keys of their own.
    const int event = s.subs.size() >= 2 && s.subs[1] ? s.subs[1] : kKittyPress;
    if (!key || event == kKittyRepeat || (event != kKittyPress && event != kKittyRelease))
        return std::nullopt;
    return TerminalInput{KeyEvent{*key, event == kKittyPress}};
}

std::optional<MouseReport> mouse_report(const Sequence& s) {
    if (s.params.size() != 3 || (s.final != 'M' && s.final != 'm')) return std::nullopt;
    const int b = s.params[0];
    MouseReport r{};
    // The report counts from 1 and MouseReport from 0. A 0 in the report stays 0 instead of
    // becoming -1.
    r.column = s.params[1] > 0 ? s.params[1] - 1 : 0;
    r.row = s.params[2] > 0 ? s.params[2] - 1 : 0;
    r.shift = b & 4;
    r.alt = b & 8;
    r.ctrl = b & 16;
    static constexpr MouseReport::Button kButtons[] = {MouseReport::Button::Left, MouseReport::Button::Middle,
                                                       MouseReport::Button::Right, MouseReport::Button::None};
    // The low two bits name the button, with 3 for none: 35 is 32 + 3, motion with no button held.
    r.button = kButtons[b & 3];
    // The wheel bit is tested before the motion bit and the final byte, so a wheel step is neither
    // a motion nor a press. 65 is 64 + 1, wheel down.
    if (b & 64) {
        r.action = (b & 1) ? MouseReport::Action::WheelDown : MouseReport::Action::WheelUp;
        r.button = MouseReport::Button::None;
    } else if (b & 32) {
        r.action = MouseReport::Action::Motion;
    } else {
        r.action = s.final == 'M' ? MouseReport::Action::Press : MouseReport::Action::Release;
    }
    return r;
}

std::optional<TerminalInput> interpret(const Sequence& s, Context& ctx) {
    if (s.marker == '<') {
        if (auto m = mouse_report(s)) return TerminalInput{*m};
        return std::nullopt;
    }
    // The flags are not looked at: an answer of this form is enough to show that the terminal
    // knows the protocol.
    if (s.marker == '?' && s.final == 'u' && s.introducer == '[') ctx.offered = true;
    // Past this point just unmarked sequences remain, so the reply above and other private
    // replies, such as device attributes, type no key.
    if (s.marker != 0) return std::nullopt;
    // ESC O sequences and ESC [ Z are not handled in this block even in key-event mode. They fall
    // through and give a whole key press.
    if (ctx.key_events && s.introducer == '[') {
        const int first = s.params.empty() ? 1 : s.params[0];
        if (s.final == 'u') return key_event(s, kitty_key(first));
        if (s.final == '~') return key_event(s, tilde_key(first));
        if (s.final != 'Z') return key_event(s, letter_key(s.final));
    }
    std::optional<KeyStroke> stroke;
    const int modifier_param = s.params.size() >= 2 ? s.params[1] : 1;
    if (s.final == '~' && s.introducer == '[' && !s.params.empty()) {
        if (auto k = tilde_key(s.params[0])) stroke = KeyStroke{xterm_modifiers(modifier_param), *k};
    } else if (s.final == 'Z' && s.introducer == '[') {
        // The final Z already stands for Shift+Tab, so Shift is added whatever the parameter says:
        // "1;5Z" is Ctrl+Shift+Tab.
        stroke = KeyStroke{static_cast<uint8_t>(kShift | xterm_modifiers(modifier_param)), Key::Tab};
    } else if (auto k = letter_key(s.final)) {
        stroke = KeyStroke{xterm_modifiers(modifier_param), *k};
    }
    if (!stroke) return std::nullopt;
    return key_input(*stroke);
}

// A Done result must have a length of at least 1, or decode() would loop on the same byte. Done
// without an input means the bytes are consumed and dropped.
struct Parsed {
    enum class Status { Incomplete, Done } status;
    std::size_t length = 0;  // bytes consumed when done
    std::optional<TerminalInput> input;
};

Parsed incomplete() {
    return {Parsed::Status::Incomplete, 0, std::nullopt};
}

// Digits, ":" and ";" and the private markers lie in this range. The bytes 20h to 2Fh are in
// neither this range nor the final one, so they cut a sequence short.
bool is_param_byte(uint8_t c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_final_byte(uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}

// Reads ESC [ ... or ESC O ... starting at `at` (the ESC).
Parsed parse_sequence(std::string_view buf, std::size_t at, Context& ctx) {
    Sequence s{buf[at + 1], 0, {}, 0, {}};
    std::size_t i = at + 2;
    // This test must come before the general loop, because "[" is itself a final byte and would
    // end the sequence after three bytes, leaving the letter to be typed.
    if (s.introducer == '[' && i < buf.size() && buf[i] == '[') {
        // Linux console function keys: ESC [ [ A-E.
        if (i + 1 >= buf.size()) return incomplete();
        const char c = buf[i + 1];
        constexpr Key kKeys[] = {Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};
        if (c >= 'A' && c <= 'E') return {Parsed::Status::Done, 4, key_input({0, kKeys[c - 'A']})};
        return {Parsed::Status::Done, 4, std::nullopt};
    }
    if (i < buf.size() && (buf[i] == '<' || buf[i] == '?' || buf[i] == '=' || buf[i] == '>'))
        s.marker = buf[i++];
    bool have_digit = false;
    int value = 0;
    int part = 0;  // of the parameter being read: 0 its value, 1 and up its ":" parts
    int sub = 0;
    // Ends the part being read: the parameter's value, its first ":" part, or a later one.
    const auto end_part = [&] {
        // An empty parameter counts as 1, so ";5A" reads as "1;5A".
        if (part == 0) s.params.push_back(have_digit ? value : 1);
        if (part == 1) sub = have_digit ? value : 0;
        ++part;
        value = 0;
        have_digit = false;
    };
    // params and subs grow together here, one entry for each parameter, so the same index in both
    // means the same parameter.
    const auto end_param = [&] {
        end_part();
        s.subs.push_back(sub);
        part = 0, sub = 0;
    };
    for (; i < buf.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(buf[i]);
        if (c >= '0' && c <= '9') {
            // Digits stop counting once the value reaches 100000, so it stays at 999999 or less
            // and cannot overflow an int. Five-digit key codes such as 57441 still fit.
            if (value < 100000) value = value * 10 + (c - '0');
            have_digit = true;
        } else if (c == ';') {
            end_param();
        } else if (c == ':') {
            end_part();
        } else if (is_param_byte(c)) {
            // other parameter bytes: not a sequence this decoder knows; read on to its end
            s.marker = '?';
        } else if (is_final_byte(c)) {
            // With nothing between the introducer and the final byte, params stays empty, which
            // interpret tells apart from a parameter that was given.
            if (have_digit || part > 0 || !s.params.empty()) end_param();
            s.final = static_cast<char>(c);
            return {Parsed::Status::Done, i - at + 1, interpret(s, ctx)};
        } else {
            // A byte that cannot be in a sequence ends it, unread.
            return {Parsed::Status::Done, i - at, std::nullopt};
        }
        // Bytes after the cut are no longer part of a sequence and are read as plain keys.
        if (i - at + 1 >= kMaxSequence) return {Parsed::Status::Done, i - at + 1, std::nullopt};
    }
    return incomplete();
}

std::optional<TerminalInput> alt_key(uint8_t b) {
    std::optional<KeyStroke> k = byte_key(b);
    if (!k) return std::nullopt;
    // Modifiers that the byte itself implies are kept: ESC X gives Alt with Shift+X, and ESC 01h
    // gives Ctrl+Alt+A.
    k->modifiers |= kAlt;
    return key_input(*k);
}

// Reads the escape sequence that starts at `at`.
Parsed parse_escape(std::string_view buf, std::size_t at, Context& ctx) {
    if (at + 1 >= buf.size()) return incomplete();
    const uint8_t next = static_cast<uint8_t>(buf[at + 1]);
    if (next == '[' || next == 'O') {
        // ESC [ and ESC O may be Alt with that key or the start of a sequence. Just the next byte,
        // or a flush, can settle it.
        if (at + 2 >= buf.size()) return incomplete();
        return parse_sequence(buf, at, ctx);
    }
    // Takes the first ESC alone and leaves the next byte to be read afresh, so ESC ESC [ A comes
    // out as Esc and then Up.
    if (next == kEsc || next >= 0x80) return {Parsed::Status::Done, 1, key_input({0, Key::Esc})};
    return {Parsed::Status::Done, 2, alt_key(next)};
}

std::size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // Stray continuation bytes and bytes that cannot lead a character count as one, so they are
    // dropped singly.
    return 1;
}

}  // namespace

std::vector<TerminalInput> KeyDecoder::feed(std::span<const uint8_t> bytes) {
    kept_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return decode(false);
}

std::vector<TerminalInput> KeyDecoder::flush() {
    return decode(true);
}

std::vector<TerminalInput> KeyDecoder::decode(bool final) {
    std::vector<TerminalInput> out;
    // This view points into kept_, which must therefore not change before the erase after the
    // loop.
    const std::string_view buf = kept_;
    std::size_t pos = 0;
    Context ctx{key_events_};
    while (pos < buf.size()) {
        const uint8_t b = static_cast<uint8_t>(buf[pos]);
        if (b == kEsc) {
            Parsed p = parse_escape(buf, pos, ctx);
            if (p.status == Parsed::Status::Incomplete) {
                if (!final) break;
                // Nothing more came: ESC alone is Esc, ESC with more is Alt with the next byte.
                if (pos + 1 < buf.size()) {
                    // Takes two bytes and lets the loop read the rest as keys: ESC [ 1 ; 5 becomes
                    // Alt+[ and then 1, ; and 5.
                    p = {Parsed::Status::Done, 2, alt_key(static_cast<uint8_t>(buf[pos + 1]))};
                } else {
                    p = {Parsed::Status::Done, 1, key_input({0, Key::Esc})};
                }
            }
            if (p.input) out.push_back(*p.input);
            pos += p.length;
            continue;
        }
        if (b >= 0x80) {
            const std::size_t length = utf8_length(b);
            if (pos + length > buf.size() && !final) break;
            // Dropped: no US key types a character outside ASCII.
            std::size_t end = pos + 1;
            // Stops at the first byte that is not a continuation, so a broken character does not
            // swallow the key after it.
            while (end < buf.size() && end < pos + length && (static_cast<uint8_t>(buf[end]) & 0xC0) == 0x80)
                ++end;
            pos = end;
            continue;
        }
        if (auto k = byte_key(b)) {
            if (auto in = key_input(*k)) out.push_back(*in);
        }
        ++pos;
    }
    // After a flush pos has reached the end, so kept_ is empty. After a feed, what remains starts
    // at an incomplete sequence or character.
    kept_.erase(0, pos);
    if (ctx.offered) offered_ = true;
    return out;
}

}  // namespace pcsim::terminal
