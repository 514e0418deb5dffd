/*
 * Turns a text script of key presses, typed text, pauses, media changes, mouse and cib commands
 * into a list of fixed-size events, and plays such a list back from a fixed-size store. The lexer
 * cuts the text into words with positions; the parser pulls them one item at a time, stops at the
 * first error, and builds a ParsedKeyScript of events plus one shared pool of path text.
 * load_into() copies that result into a KeyScriptStore and marks it with a magic number, without
 * which the store counts as empty. A player then alternates next_event(), which only looks, with
 * advance(), which moves on; media_path() resolves an event's path against the pool.
 * store_damage() checks a store's contents for values the parser would not have produced.
 */
#include "platform/input/key_script.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>

namespace pcsim::input {

namespace {

// The position is that of the word's first character, an opening quote included. Beyond error
// messages, the line decides grammar: a command takes its arguments only from words on its own
// line.
struct Word {
    std::string text;  // quoted words without their quotes and escapes
    int line;
    int column;
    bool quoted;
};

// Line and column count from 1. They stay apart from the message so that parse_key_script() can
// put the source name in front.
struct SyntaxError {
    int line;
    int column;
    std::string message;
};

// A word as an error message shows it: at most 40 characters, bytes that are not printable ASCII
// as hex pairs.
std::string quote(std::string_view s) {
    // The limit counts bytes of the input, so an unprintable byte, which takes four characters in
    // the result, still counts as one.
    constexpr std::size_t kMostShown = 40;
    std::string shown;
    std::size_t n = 0;
    for (; n < s.size() && n < kMostShown; ++n) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up, and c >> 4 below
        // would then index outside kDigits.
        const auto c = static_cast<unsigned char>(s[n]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            constexpr char kDigits[] = "0123456789ABCDEF";
            shown += std::string("\\x") + kDigits[c >> 4] + kDigits[c & 15];
        }
    }
    // The dots stand outside the closing quote, so they cannot be taken for part of the word. They
    // appear only if the loop stopped at the limit with input left over.
    return "\"" + shown + (n < s.size() ? "\"..." : "\"");
}

// The high digit comes first: 0x1B gives "1Bh".
std::string hex_byte(uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[b >> 4], kDigits[b & 15]} + "h";
}

// Independent of the locale: bytes outside A to Z, UTF-8 bytes among them, come back unchanged.
char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equal_ignoring_case(s.substr(0, prefix.size()), prefix);
}

bool is_blank(char c) {
    // Newline counts as a blank so that a plain word ends at the line's end; Lexer::next() tests
    // for it earlier, because it must also count the line.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Splits the text into words, dropping blanks and comments.
class Lexer {
  public:
    // A UTF-8 byte-order mark at the start is no part of the script.
    explicit Lexer(std::string_view text) : text_(text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0)) {}

    // The next word into `out` (nothing at the end of the text), or the error that stops the text.
    std::optional<SyntaxError> next(std::optional<Word>& out) {
        // An empty `out` together with no error is how the caller recognizes the end of the text.
        out.reset();
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                // Columns are measured from here, so it must name the first byte after the
                // newline.
                line_start_ = pos_ + 1;
                ++pos_;
            } else if (is_blank(c)) {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == '"') {
                auto w = quoted_word();
                // `out` is still empty at this point, which makes Parser::fill() report that there
                // is no word.
                if (auto* e = std::get_if<SyntaxError>(&w)) return *e;
                out = std::get<Word>(std::move(w));
                return std::nullopt;
            } else {
                out = plain_word();
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

  private:
    // Counts bytes, not characters: a tab adds one and a two-byte UTF-8 character adds two. A
    // byte-order mark adds nothing, as the constructor cut it off.
    int column() const { return static_cast<int>(pos_ - line_start_) + 1; }

    Word plain_word() {
        // The position is taken before pos_ moves. next() calls this only on a character that is
        // no blank, '#' or quote, so a plain word is never empty. A quote further in is an
        // ordinary character, and '#' ends the word even without a blank before it: enter#x gives
        // the word enter and a comment.
        Word w{{}, line_, column(), false};
        while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != '#') w.text += text_[pos_++];
        return w;
    }

    std::variant<Word, SyntaxError> quoted_word() {
        Word w{{}, line_, column(), true};
        ++pos_;
        for (;;) {
            // Quoted text may not run over a line end, so a word lies on one line. The error
            // points at the opening quote, since the place where the closing one belongs is
            // unknown.
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                return SyntaxError{w.line, w.column, "unterminated text"};
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c == '\\') {
                // Saved so that the error points at the backslash rather than at the start of the
                // text.
                const int escape_column = column();
                // '\0' stands for the end of the text and fails the test below like any other
                // unknown escape.
                const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
                if (next != '"' && next != '\\') {
                    std::string shown = "\\";
                    // A line end or the end of the text is left out of the message, which then
                    // shows the backslash alone.
                    if (next != '\0' && next != '\n') shown += next;
                    return SyntaxError{line_, escape_column, "unknown escape " + quote(shown)};
                }
                w.text += next;
                pos_ += 2;
                continue;
            }
            w.text += c;
            ++pos_;
        }
        // Text must be set off from what follows: "ab"c is an error at the c, not two words. A
        // comment may follow directly.
        if (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != '#') {
            return SyntaxError{line_, column(), "expected white space after text"};
        }
        return w;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_start_ = 0;
    int line_ = 1;
};

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t utf8_length(unsigned char lead) {
    // Tested from the highest range down, so each test needs only a lower bound: 0xC3 fails the
    // first two and gives 2.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Parses item by item as the lexer yields words, so memory stays bounded by the script's limits
// however long the text is. The first error in the text is the one reported.
class Parser {
  public:
    explicit Parser(std::string_view text) : lexer_(text) {}

    // Leaves the loop only by returning. An empty result means the whole text was parsed, and only
    // then is the script complete enough for take().
    std::optional<SyntaxError> run() {
        for (;;) {
            // Drops the words the last item took and keeps a word it merely looked at, which
            // starts the next item. This may happen only between items, because the item methods
            // hold references and pointers into words_.
            words_.erase(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(at_));
            at_ = 0;
            // At the end of the text lex_error_ is empty, so this returns success. If the last
            // item succeeded but its look ahead ran into a lexer error, that error comes out here.
            if (!fill()) return lex_error_;
            // A word the item looked for but could not lex: the lexer's error is the real one.
            if (auto e = item()) return lex_error_ ? lex_error_ : e;
        }
    }

    // Moves the script out, so it is good for one call, after run() has returned no error.
    ParsedKeyScript take() { return std::move(script_); }

  private:
    // Makes words_[at_] the next word; false at the end of the text or on a lexer error.
    bool fill() {
        // A word already looked at is used again, so repeated peeks do not advance the lexer.
        if (at_ < words_.size()) return true;
        // Once the lexer has failed it is not called again, and the first error stays in place.
        if (lex_error_) return false;
        std::optional<Word> w;
        lex_error_ = lexer_.next(w);
        if (!w) return false;
        words_.push_back(std::move(*w));
        return true;
    }

    // Only after fill() or peek_on_line() found a word.
    const Word& take_word() { return words_[at_++]; }

    // The next word when it is on `line`.
    const Word* peek_on_line(int line) {
        // A word on a later line stays in words_ for the next item. The pointer remains valid
        // while further words are pushed, until run() erases the taken ones.
        if (fill() && words_[at_].line == line) return &words_[at_];
        return nullptr;
    }

    // The one place where events are added, so the capacity holds for all kinds of items. `where`
    // is the word the error points at if the list is full.
    std::optional<SyntaxError> push(const Word& where, const KeyScriptEvent& event) {
        if (script_.events.size() >= kKeyScriptCapacity) {
            return SyntaxError{where.line, where.column,
                               "too many events (at most " + std::to_string(kKeyScriptCapacity) + ")"};
        }
        script_.events.push_back(event);
        return std::nullopt;
    }

    static KeyScriptEvent blank_event(KeyEventKind kind) {
        KeyScriptEvent e;
        // Clears the whole event, padding included, so fields that a kind does not set read as 0.
        // scan() depends on this for its running length.
        std::memset(&e, 0, sizeof e);
        e.kind = static_cast<uint8_t>(kind);
        return e;
    }

    // Makes one event per key press. text() calls it for each character, so "hello" uses five
    // places of the script's capacity.
    std::optional<SyntaxError> push_scan(const Word& where, const ScanBytes& bytes) {
        KeyScriptEvent e = blank_event(KeyEventKind::Key);
        e.length = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.view().begin(), bytes.view().end(), e.scan);
        return push(where, e);
    }

    // run() has made sure that a word is there. A quoted word is handled before the keywords, so
    // "eject" in quotes types five letters.
    std::optional<SyntaxError> item() {
        const Word& w = take_word();
        if (w.quoted) return text(w);
        const std::string_view t = w.text;
        // Only a plain word starting with a digit on the same line makes this a wait: pause 500ms.
        // Otherwise the word falls through to key() and is looked up as a key name.
        if (equal_ignoring_case(t, "pause")) {
            const Word* next = peek_on_line(w.line);
            if (next && !next->quoted && next->text[0] >= '0' && next->text[0] <= '9') {
                // Hands over the duration, not the keyword, so errors in pause() point at the
                // duration.
                return pause(take_word());
            }
        }
        if (equal_ignoring_case(t, "insert")) return insert(w);
        if (equal_ignoring_case(t, "eject")) return eject(w);
        if (equal_ignoring_case(t, "protect")) return protect(w);
        if (equal_ignoring_case(t, "erase")) return erase(w);
        if (equal_ignoring_case(t, "mouse")) return mouse(w);
        if (equal_ignoring_case(t, "cib")) return cib(w);
        if (equal_ignoring_case(t, "press")) return held_key(w, KeyEventKind::KeyDown);
        if (equal_ignoring_case(t, "release")) return held_key(w, KeyEventKind::KeyUp);
        if (equal_ignoring_case(t, "hold")) return held_key(w, KeyEventKind::KeyHold);
        if (equal_ignoring_case(t, "scan")) return scan(w);
        // Whatever is no keyword must be a key, so a misspelled command is reported as an unknown
        // key name.
        return key(w);
    }

    // press, release and hold: a key name alone (no modifiers) whose make and break are at most
    // 4 bytes each; hold takes a duration after it.
    std::optional<SyntaxError> held_key(const Word& w, KeyEventKind kind) {
        const Word* n = peek_on_line(w.line);
        if (!n) return SyntaxError{w.line, w.column, "missing key after " + quote(w.text)};
        take_word();
        // A quoted word is refused even if it spells a key's name.
        const std::optional<Key> k = n->quoted ? std::nullopt : key_from_name(n->text);
        if (!k) return SyntaxError{n->line, n->column, "unknown key name " + quote(n->text)};
        const ScanBytes make = make_bytes(*k), brk = break_bytes(*k);
        // The hold part of an event has 4 bytes for each of the two sequences. A key without break
        // bytes could never be let go, so it is refused for press as well.
        if (make.size() > 4 || brk.size() > 4 || brk.size() == 0)
            return SyntaxError{n->line, n->column, "a key that cannot be held " + quote(n->text)};
        KeyScriptEvent e = blank_event(kind);
        if (kind != KeyEventKind::KeyHold) {
            // press stores the make bytes and release the break bytes, both in the layout of an
            // ordinary key event.
            const ScanBytes& bytes = kind == KeyEventKind::KeyDown ? make : brk;
            e.length = static_cast<uint8_t>(bytes.size());
            std::copy(bytes.view().begin(), bytes.view().end(), e.scan);
            return push(w, e);
        }
        const Word* d = peek_on_line(w.line);
        if (!d)
            return SyntaxError{w.line, w.column, "missing duration after " + quote(w.text + " " + n->text)};
        take_word();
        const std::optional<uint64_t> ns = duration_ns(d->text);
        if (d->quoted || !ns) return SyntaxError{d->line, d->column, "bad duration " + quote(d->text)};
        e.length = static_cast<uint8_t>(make.size());
        // `length` is taken by the make bytes, so the break length travels in `arg`.
        // store_damage() holds both to 4.
        e.arg = static_cast<uint8_t>(brk.size());
        std::copy(make.view().begin(), make.view().end(), e.hold.make);
        std::copy(brk.view().begin(), brk.view().end(), e.hold.brk);
        // Exact, as the smallest unit is a millisecond. The longest duration, 1,000,000 s, is
        // 1,000,000,000 ms and fits in 32 bits.
        e.hold.duration_ms = static_cast<uint32_t>(*ns / 1'000'000);
        return push(w, e);
    }

    // scan: 1 to 12 bytes of two hex digits each, on the keyword's line.
    std::optional<SyntaxError> scan(const Word& w) {
        KeyScriptEvent e = blank_event(KeyEventKind::Key);
        // Takes the rest of the line, so no other item can follow scan on its line.
        while (const Word* b = peek_on_line(w.line)) {
            take_word();
            unsigned v = 0;
            const char* first = b->text.data();
            const char* last = first + b->text.size();
            const auto [end, ec] = std::from_chars(first, last, v, 16);
            // The size test refuses a single digit such as 5; the end test refuses 1G, where
            // parsing stops after the 1. A "0x" prefix is not accepted either.
            if (b->quoted || b->text.size() != 2 || ec != std::errc{} || end != last)
                return SyntaxError{b->line, b->column, "bad scan byte " + quote(b->text)};
            // Tested before the write, so a byte too many never reaches e.scan.
            if (e.length == kMaxScanBytes)
                return SyntaxError{b->line, b->column,
                                   "too many scan bytes (at most " + std::to_string(kMaxScanBytes) + ")"};
            e.scan[e.length++] = static_cast<uint8_t>(v);
        }
        if (e.length == 0) return SyntaxError{w.line, w.column, "missing bytes after " + quote(w.text)};
        return push(w, e);
    }

    // Strips modifier prefixes from the left and looks up what remains. For Ctrl+Alt+X, pos goes
    // from 0 to 5 to 9, the name is X, and errors about it point 9 columns after the word's start.
    std::optional<SyntaxError> key(const Word& w) {
        struct ModifierName {
            std::string_view prefix;
            Key key;
        };
        // The plus sign belongs to the prefix, so a lone ctrl is not stripped and goes to the key
        // lookup as a name.
        static constexpr ModifierName kModifiers[] = {
            {"ctrl+", Key::Ctrl}, {"alt+", Key::Alt}, {"shift+", Key::Shift}};

        std::vector<Key> modifiers;
        std::size_t pos = 0;
        for (;;) {
            const std::string_view rest = std::string_view(w.text).substr(pos);
            const auto m = std::find_if(
                std::begin(kModifiers), std::end(kModifiers),
                [&](const ModifierName& n) { return starts_with_ignoring_case(rest, n.prefix); });
            if (m == std::end(kModifiers)) break;
            if (std::find(modifiers.begin(), modifiers.end(), m->key) != modifiers.end()) {
                // The size less one leaves the plus sign out of the message.
                return SyntaxError{w.line, w.column + static_cast<int>(pos),
                                   "repeated modifier " + quote(rest.substr(0, m->prefix.size() - 1))};
            }
            modifiers.push_back(m->key);
            pos += m->prefix.size();
        }
        const std::string_view name = std::string_view(w.text).substr(pos);
        const int name_column = w.column + static_cast<int>(pos);
        // Reached when the word ends in a modifier, as in ctrl+.
        if (name.empty()) return SyntaxError{w.line, w.column, "missing key after " + quote(w.text)};
        const std::optional<Key> k = key_from_name(name);
        if (!k) return SyntaxError{w.line, name_column, "unknown key name " + quote(name)};
        // The loop above sees only prefixes with a plus sign. This catches a modifier repeated as
        // the final key, as in ctrl+ctrl.
        if (std::find(modifiers.begin(), modifiers.end(), *k) != modifiers.end()) {
            return SyntaxError{w.line, name_column, "repeated modifier " + quote(name)};
        }
        const std::optional<ScanBytes> bytes = key_press(modifiers, *k);
        if (!bytes) return SyntaxError{w.line, w.column, "key combination too long " + quote(w.text)};
        return push_scan(w, *bytes);
    }

    std::optional<SyntaxError> text(const Word& w) {
        // Columns inside the text are not tracked through escapes; errors point at the opening quote.
        for (std::size_t i = 0; i < w.text.size(); ++i) {
            // Works byte by byte, and empty text yields no events. On an error, events already
            // pushed stay in script_, but the script is then not handed out.
            const unsigned char c = static_cast<unsigned char>(w.text[i]);
            const std::optional<ScanBytes> bytes = char_press(static_cast<char>(c));
            if (!bytes) {
                std::string what;
                // Control characters are shown as a code, so a tab reads "character 09h".
                if (c < 0x20 || c == 0x7F) {
                    what = "character " + hex_byte(c);
                } else {
                    // Shows the whole UTF-8 sequence instead of its first byte; substr() stops at
                    // the end of the text if the sequence is cut short.
                    what = quote(std::string_view(w.text).substr(i, utf8_length(c)));
                }
                return SyntaxError{w.line, w.column, "no US key for " + what};
            }
            if (auto e = push_scan(w, *bytes)) return e;
        }
        return std::nullopt;
    }

    // A whole number with "ms" or "s", at most 1,000,000 seconds.
    static std::optional<uint64_t> duration_ns(std::string_view t) {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        // Whatever follows the digits must be the unit. For 500ms that leaves "ms", and the result
        // is 500 * 1,000,000 = 500,000,000 ns. A blank before the unit would make it a separate
        // word, so 500 alone has no unit and is refused.
        const std::string_view unit(end, static_cast<std::size_t>(t.data() + t.size() - end));
        uint64_t scale = 0;
        if (equal_ignoring_case(unit, "ms")) scale = 1'000'000;
        if (equal_ignoring_case(unit, "s")) scale = 1'000'000'000;
        constexpr uint64_t kMaxSeconds = 1'000'000;
        // The scale is tested before it is used as a divisor, and the value is limited before it
        // is multiplied. For ms the limit is 1,000,000 * 1,000 = 1,000,000,000, so the product is
        // at most 10^15 and cannot overflow. Zero is accepted.
        if (ec != std::errc{} || scale == 0 || value > kMaxSeconds * (1'000'000'000 / scale))
            return std::nullopt;
        return value * scale;
    }

    // `w` is the duration word, which item() has already taken.
    std::optional<SyntaxError> pause(const Word& w) {
        const std::optional<uint64_t> ns = duration_ns(w.text);
        if (!ns) return SyntaxError{w.line, w.column, "bad duration " + quote(w.text)};
        KeyScriptEvent e = blank_event(KeyEventKind::Pause);
        e.pause.duration_ns = *ns;
        return push(w, e);
    }

    // Reads the drive word that follows `keyword`.
    std::variant<uint8_t, SyntaxError> drive(const Word& keyword) {
        const Word* d = peek_on_line(keyword.line);
        if (!d)
            return SyntaxError{keyword.line, keyword.column, "missing drive after " + quote(keyword.text)};
        // Leaves the drive as the last word taken. insert(), erase() and protect() rely on this
        // when they read words_[at_ - 1] right after the call.
        take_word();
        if (!d->quoted && equal_ignoring_case(d->text, "ftape:")) return kFloppyTapeDevice;
        // The digit counts from 1 and the device number from 0: STAPE3: gives kScsiTapeDevice + 2.
        if (!d->quoted && d->text.size() == 7 && equal_ignoring_case(d->text.substr(0, 5), "stape") &&
            d->text[5] >= '1' && d->text[5] <= '7' && d->text[6] == ':')
            return static_cast<uint8_t>(kScsiTapeDevice + (d->text[5] - '1'));
        // A word of any other length gets '\0', which fails the range test below before the second
        // character is looked at.
        const char letter = d->text.size() == 2 ? lower_ascii(d->text[0]) : '\0';
        if (d->quoted || letter < 'a' || letter > 'z' || d->text[1] != ':') {
            return SyntaxError{d->line, d->column, "bad drive " + quote(d->text)};
        }
        // Drives are numbered from 0: A: is 0, B: is 1 and Z: is 25.
        return static_cast<uint8_t>(letter - 'a');
    }

    std::optional<SyntaxError> insert(const Word& w) {
        auto d = drive(w);
        if (auto* e = std::get_if<SyntaxError>(&d)) return *e;
        // A tape is inserted without a path, so a word after it on the line begins the next item.
        if (is_tape_device(std::get<uint8_t>(d))) {
            KeyScriptEvent e = blank_event(KeyEventKind::InsertMedia);
            e.drive = std::get<uint8_t>(d);
            return push(w, e);
        }
        const std::string drive_text = words_[at_ - 1].text;
        const Word* path = peek_on_line(w.line);
        // Empty quoted text counts as a missing path. A path with blanks or a '#' in it has to be
        // quoted, or the lexer would split it.
        if (!path || path->text.empty()) {
            return SyntaxError{w.line, w.column, "missing path after " + quote(w.text + " " + drive_text)};
        }
        take_word();
        // Limits all paths together, not each one. It also keeps every offset and length stored
        // below within the pool size that media_path() checks against.
        if (script_.pool.size() + path->text.size() > kKeyScriptPoolSize) {
            return SyntaxError{
                path->line, path->column,
                "too many media paths (at most " + std::to_string(kKeyScriptPoolSize) + " bytes)"};
        }
        KeyScriptEvent e = blank_event(KeyEventKind::InsertMedia);
        e.drive = std::get<uint8_t>(d);
        // Taken before the path is appended: with 5 bytes in the pool, the next path starts at
        // offset 5. Paths lie end to end with no terminator, so the length is needed to read one
        // back.
        e.path.offset = static_cast<uint16_t>(script_.pool.size());
        e.path.length = static_cast<uint16_t>(path->text.size());
        // The event has not been pushed yet, so the present size is the index it will get.
        const MediaPathSite site{script_.events.size(), static_cast<uint32_t>(path->line),
                                 static_cast<uint32_t>(path->column)};
        // The event goes first: if the list is full, neither the site nor the path text is added.
        if (auto err = push(w, e)) return err;
        script_.media_paths.push_back(site);
        script_.pool += path->text;
        return std::nullopt;
    }

    std::optional<SyntaxError> eject(const Word& w) {
        auto d = drive(w);
        if (auto* e = std::get_if<SyntaxError>(&d)) return *e;
        KeyScriptEvent e = blank_event(KeyEventKind::EjectMedia);
        e.drive = std::get<uint8_t>(d);
        return push(w, e);
    }

    std::optional<SyntaxError> erase(const Word& w) {
        auto d = drive(w);
        if (auto* e = std::get_if<SyntaxError>(&d)) return *e;
        // drive() also accepts disk letters, so tapes have to be singled out here.
        if (!is_tape_device(std::get<uint8_t>(d))) {
            const Word& dw = words_[at_ - 1];
            return SyntaxError{dw.line, dw.column,
                               "erase takes a tape (FTAPE:, STAPE1: to STAPE7:), not " + quote(dw.text)};
        }
        KeyScriptEvent e = blank_event(KeyEventKind::EraseMedia);
        e.drive = std::get<uint8_t>(d);
        return push(w, e);
    }

    std::optional<SyntaxError> protect(const Word& w) {
        auto d = drive(w);
        if (auto* e = std::get_if<SyntaxError>(&d)) return *e;
        // The last word taken is still the drive; the next take_word() would change that.
        const std::string drive_text = words_[at_ - 1].text;
        const Word* state = peek_on_line(w.line);
        if (!state) {
            return SyntaxError{w.line, w.column,
                               "missing \"on\" or \"off\" after " + quote(w.text + " " + drive_text)};
        }
        take_word();
        const bool on = equal_ignoring_case(state->text, "on");
        // Quoted "on" and "off" are refused, and so is a word that is neither.
        if (state->quoted || (!on && !equal_ignoring_case(state->text, "off"))) {
            return SyntaxError{state->line, state->column,
                               "expected \"on\" or \"off\", found " + quote(state->text)};
        }
        KeyScriptEvent e = blank_event(KeyEventKind::WriteProtect);
        e.drive = std::get<uint8_t>(d);
        // 1 turns write protection on and 0 turns it off.
        e.arg = on ? 1 : 0;
        return push(w, e);
    }

    std::optional<SyntaxError> cib(const Word& w) {
        const Word* action = peek_on_line(w.line);
        if (!action) return SyntaxError{w.line, w.column, "missing action after " + quote(w.text)};
        take_word();
        // Both words are fetched before either is judged, so a missing argument is reported ahead
        // of an unknown action.
        const Word* arg = peek_on_line(w.line);
        if (!arg)
            return SyntaxError{w.line, w.column,
                               "missing argument after " + quote(w.text + " " + action->text)};
        take_word();
        if (equal_ignoring_case(action->text, "ups")) {
            unsigned v = 0;
            const char* first = arg->text.data();
            const char* last = first + arg->text.size();
            const auto [end, ec] = std::from_chars(first, last, v);
            // The upper limit is needed because the value is narrowed to 8 bits below; 256 would
            // turn into 0. A minus sign already fails the unsigned parse.
            if (arg->quoted || ec != std::errc{} || end != last || v > 255)
                return SyntaxError{arg->line, arg->column,
                                   "expected a UPS reading of 0 to 255, found " + quote(arg->text)};
            KeyScriptEvent e = blank_event(KeyEventKind::CibUps);
            e.arg = uint8_t(v);
            return push(w, e);
        }
        struct Name {
            std::string_view name;
            KeyEventKind kind;
        };
        static constexpr Name kActions[] = {{"press", KeyEventKind::CibPress},
                                            {"release", KeyEventKind::CibRelease},
                                            {"click", KeyEventKind::CibClick}};
        const auto a = std::find_if(std::begin(kActions), std::end(kActions),
                                    [&](const Name& n) { return equal_ignoring_case(action->text, n.name); });
        if (action->quoted || a == std::end(kActions))
            return SyntaxError{action->line, action->column, "unknown cib action " + quote(action->text)};
        // The order is part of the event's meaning, as the index becomes a bit: RESET is 1, VOLUME
        // 2, F1 4 and F2 8. Reordering the names changes what stored events do.
        static constexpr std::string_view kButtons[] = {"RESET", "VOLUME", "F1", "F2"};
        for (size_t i = 0; i < 4; ++i) {
            if (!arg->quoted && equal_ignoring_case(arg->text, kButtons[i])) {
                KeyScriptEvent e = blank_event(a->kind);
                e.arg = uint8_t(1u << i);
                return push(w, e);
            }
        }
        return SyntaxError{arg->line, arg->column,
                           "expected RESET, VOLUME, F1 or F2, found " + quote(arg->text)};
    }

    std::optional<SyntaxError> mouse(const Word& w) {
        const Word* action = peek_on_line(w.line);
        if (!action) return SyntaxError{w.line, w.column, "missing action after " + quote(w.text)};
        take_word();
        // Serves the messages for missing words, which show the command as far as it was read.
        const std::string after = w.text + " " + action->text;
        if (equal_ignoring_case(action->text, "by")) {
            KeyScriptEvent e = blank_event(KeyEventKind::MouseBy);
            int16_t d[2];
            // Both counts are required and may be negative; dx comes first, then dy.
            for (int16_t& v : d) {
                const Word* n = peek_on_line(w.line);
                if (!n) return SyntaxError{w.line, w.column, "missing counts after " + quote(after)};
                take_word();
                const char* first = n->text.data();
                const char* last = first + n->text.size();
                const auto [end, ec] = std::from_chars(first, last, v);
                // A number such as 300 fits the type and is caught by the range test, while 40000
                // does not fit 16 bits and already fails in from_chars. A leading plus sign is not
                // accepted.
                if (n->quoted || ec != std::errc{} || end != last || v < -255 || v > 255) {
                    return SyntaxError{n->line, n->column,
                                       "expected counts of -255 to 255, found " + quote(n->text)};
                }
            }
            e.counts.dx = d[0];
            e.counts.dy = d[1];
            return push(w, e);
        }
        if (equal_ignoring_case(action->text, "move")) {
            KeyScriptEvent e = blank_event(KeyEventKind::MouseMove);
            uint16_t xy[2];
            // No range test is needed: from_chars fails for a minus sign and for values over
            // 65535. Whether the cell exists on the screen is not checked here.
            for (uint16_t& v : xy) {
                const Word* n = peek_on_line(w.line);
                if (!n) return SyntaxError{w.line, w.column, "missing coordinates after " + quote(after)};
                take_word();
                const char* first = n->text.data();
                const char* last = first + n->text.size();
                const auto [end, ec] = std::from_chars(first, last, v);
                if (n->quoted || ec != std::errc{} || end != last) {
                    return SyntaxError{n->line, n->column, "bad cell coordinate " + quote(n->text)};
                }
            }
            e.mouse.x = xy[0];
            e.mouse.y = xy[1];
            return push(w, e);
        }
        struct ActionName {
            std::string_view name;
            KeyEventKind kind;
        };
        static constexpr ActionName kActions[] = {{"press", KeyEventKind::MousePress},
                                                  {"release", KeyEventKind::MouseRelease},
                                                  {"click", KeyEventKind::MouseClick},
                                                  {"dblclick", KeyEventKind::MouseDoubleClick}};
        const auto a = std::find_if(std::begin(kActions), std::end(kActions), [&](const ActionName& n) {
            return equal_ignoring_case(action->text, n.name);
        });
        if (action->quoted || a == std::end(kActions)) {
            return SyntaxError{action->line, action->column, "unknown mouse action " + quote(action->text)};
        }
        const Word* button = peek_on_line(w.line);
        if (!button) return SyntaxError{w.line, w.column, "missing button after " + quote(after)};
        take_word();
        // The action chose the kind of event; the button goes into `arg`.
        KeyScriptEvent e = blank_event(a->kind);
        if (equal_ignoring_case(button->text, "left")) {
            e.arg = static_cast<uint8_t>(MouseButton::Left);
        } else if (equal_ignoring_case(button->text, "right")) {
            e.arg = static_cast<uint8_t>(MouseButton::Right);
        } else {
            return SyntaxError{button->line, button->column,
                               "expected \"left\" or \"right\", found " + quote(button->text)};
        }
        return push(w, e);
    }

    Lexer lexer_;
    // Set at most once and never cleared. run() prefers it to an item's own error, because a
    // failed look ahead makes the item believe that a word is missing.
    std::optional<SyntaxError> lex_error_;
    // The current item's words and one word ahead; a deque, so taken words stay in place.
    std::deque<Word> words_;
    // Index of the next word not yet taken; the words before it belong to the current item.
    std::size_t at_ = 0;
    ParsedKeyScript script_;
};

// Number of events that may be read. A store without the magic number counts as empty, and the
// count is cut to the capacity so that a damaged header cannot lead reads past the array.
std::size_t stored_count(const KeyScriptStore& store) {
    if (store.header.magic != kKeyScriptMagic) return 0;
    return std::min<std::size_t>(store.header.count, kKeyScriptCapacity);
}

}  // namespace

// Errors come out as source:line:column: message, for instance demo:3:7: followed by the text. On
// failure the caller gets no part of the script.
KeyScriptParseResult parse_key_script(std::string_view text, std::string_view source_name) {
    const auto fail = [&](const SyntaxError& e) {
        return KeyScriptParseResult::failure(std::string(source_name) + ":" + std::to_string(e.line) + ":" +
                                             std::to_string(e.column) + ": " + e.message);
    };
    Parser parser(text);
    if (auto e = parser.run()) return fail(*e);
    return KeyScriptParseResult(parser.take());
}

void load_into(KeyScriptStore& store, const ParsedKeyScript& script) {
    // The parser keeps to both limits already; the cuts protect the store's arrays from a script
    // that was built in another way.
    const std::size_t count = std::min(script.events.size(), kKeyScriptCapacity);
    const std::size_t pool = std::min(script.pool.size(), kKeyScriptPoolSize);
    // Removes what an earlier script left behind, the magic number included, and starts playback
    // from the first event.
    std::memset(&store, 0, sizeof store);
    std::copy_n(script.events.begin(), count, store.events);
    std::copy_n(script.pool.begin(), pool, store.pool);
    store.header.count = static_cast<uint32_t>(count);
    store.header.next = 0;
    store.header.pool_used = static_cast<uint32_t>(pool);
    // Written after the contents and counts are in place, since this value makes stored_count()
    // accept the store.
    store.header.magic = kKeyScriptMagic;
}

// Returns a copy and leaves the position alone, so calling it again gives the same event until
// advance() is called.
std::optional<KeyScriptEvent> next_event(const KeyScriptStore& store) {
    if (store.header.next >= stored_count(store)) return std::nullopt;
    return store.events[store.header.next];
}

void advance(KeyScriptStore& store) {
    // Stops at the end, so extra calls do no harm.
    if (store.header.next < stored_count(store)) ++store.header.next;
}

std::size_t remaining(const KeyScriptStore& store) {
    const std::size_t count = stored_count(store);
    // The comparison guards the unsigned subtraction: a position beyond the count would otherwise
    // wrap to a huge number.
    return store.header.next < count ? count - store.header.next : 0;
}

// An empty result means that no damage was found, which includes a store holding no script at all.
std::string store_damage(const KeyScriptStore& store) {
    const KeyScriptHeader& h = store.header;
    if (h.magic != kKeyScriptMagic) return {};
    // Must come before the loop, which trusts the count as its bound. A position equal to the
    // count is valid and means the script has been played to its end.
    if (h.count > kKeyScriptCapacity || h.next > h.count || h.pool_used > kKeyScriptPoolSize)
        return "the key script's counts are out of range";
    // Covers events already played as well as those still to come.
    for (std::size_t i = 0; i < h.count; ++i) {
        const KeyScriptEvent& e = store.events[i];
        const bool scan = e.kind == static_cast<uint8_t>(KeyEventKind::Key) ||
                          e.kind == static_cast<uint8_t>(KeyEventKind::KeyDown) ||
                          e.kind == static_cast<uint8_t>(KeyEventKind::KeyUp);
        // `length` and `arg` are byte counts for these kinds, so they are held to the size of the
        // arrays they describe. Other kinds use `arg` for other things, such as a button, and are
        // not tested.
        if ((scan && e.length > kMaxScanBytes) ||
            (e.kind == static_cast<uint8_t>(KeyEventKind::KeyHold) && (e.length > 4 || e.arg > 4)))
            return "a key script event is out of range";
        // Compares kinds as a range, so it depends on the order of KeyEventKind: a kind placed
        // between InsertMedia and WriteProtect gets this test too. Values 0 to 25 are the drive
        // letters.
        if (e.kind >= static_cast<uint8_t>(KeyEventKind::InsertMedia) &&
            e.kind <= static_cast<uint8_t>(KeyEventKind::WriteProtect) && e.drive >= 26 &&
            !is_tape_device(e.drive))
            return "a key script event names no drive";
        // Stricter than the test above, as in Parser::erase(): a drive letter is not enough here.
        if (e.kind == static_cast<uint8_t>(KeyEventKind::EraseMedia) && !is_tape_device(e.drive))
            return "a key script event names no drive";
    }
    return {};
}

std::string_view media_path(const KeyScriptStore& store, const KeyScriptEvent& event) {
    // Cut to the pool's real size, so a damaged header cannot widen the range accepted below.
    const std::size_t used = std::min<std::size_t>(store.header.pool_used, kKeyScriptPoolSize);
    const std::size_t offset = event.path.offset;
    const std::size_t length = event.path.length;
    // The offset is tested first so that used - offset cannot wrap. With 20 bytes used and offset
    // 15, a length of 5 passes and 6 is refused. Tape inserts carry no path and give an empty
    // view.
    if (event.kind != static_cast<uint8_t>(KeyEventKind::InsertMedia) || is_tape_device(event.drive) ||
        offset > used || length > used - offset) {
        return {};
    }
    // The view points into the store and has no terminator; it is valid only while the store lives
    // and its pool is not loaded anew.
    return {store.pool + offset, length};
}

}  // namespace pcsim::input
