// IF [NOT] ERRORLEVEL n command, IF [NOT] EXIST file command, IF [NOT] string1==string2 command.

#include <cctype>
#include <vector>

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

namespace {

// Reads the next word (up to a separator) and moves past it and the separators after it.
std::string next_word(std::string_view& s) {
    while (!s.empty() && is_separator(s.front())) s.remove_prefix(1);
    size_t end = 0;
    while (end < s.size() && !is_separator(s[end])) ++end;
    std::string w(s.substr(0, end));
    s.remove_prefix(end);
    return w;
}

std::optional<unsigned> decimal(const std::string& w) {
    // Five digits give at most 99999, so the sum below cannot overflow.
    if (w.empty() || w.size() > 5) return std::nullopt;
    unsigned v = 0;
    for (char c : w) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + unsigned(c - '0');
    }
    return v;
}

// string1==string2: blanks may stand around the ==; the strings are compared exactly.
std::optional<bool> compare_strings(std::string_view& s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    size_t end = 0;
    while (end < s.size() && !is_blank(s[end]) && s[end] != '=') ++end;
    std::string left(s.substr(0, end));
    s.remove_prefix(end);
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    if (!s.starts_with("==")) return std::nullopt;
    s.remove_prefix(2);
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    end = 0;
    while (end < s.size() && !is_separator(s[end])) ++end;
    std::string right(s.substr(0, end));
    s.remove_prefix(end);
    // Both sides need text, so an empty parameter in %1==x makes the whole line a syntax error.
    if (left.empty() || right.empty()) return std::nullopt;
    return left == right;
}

}  // namespace

// Reads ahead on probe and moves rest only when the word read proves to be a keyword. In each form
// that parses, rest ends just before the command. An empty holds means that the condition could
// not be read, which is different from false.
void cmd_if(Shell& sh, std::string_view tail) {
    std::string_view rest = tail;
    std::string_view probe = rest;
    bool negate = false;
    if (upper(next_word(probe)) == "NOT") {
        negate = true;
        rest = probe;
    }
    probe = rest;
    std::string keyword = upper(next_word(probe));
    std::optional<bool> holds;
    if (keyword == "ERRORLEVEL") {
        // True for n and everything above it: an exit code of 200 meets ERRORLEVEL 3, a code of 1
        // does not. A bad number leaves holds empty.
        if (auto n = decimal(next_word(probe))) holds = sh.errorlevel() >= *n;
        rest = probe;
    } else if (keyword == "EXIST") {
        std::string file = next_word(probe);
        if (!file.empty()) {
            std::vector<DirEntry> found;
            holds = sh.dos().find(file, 0, found) == DosError::none && !found.empty();
        }
        rest = probe;
    } else {
        // Starts from rest, not probe, because the word just read belongs to the left-hand string.
        holds = compare_strings(rest);
    }
    CommandLine cl = parse_command_line(rest);
    // Checked before the condition is used, so a missing command is an error even when the
    // condition is false.
    if (!holds || cl.command.empty()) {
        sh.out_line(msg::kSyntaxError);
        return;
    }
    // Runs when the condition is true without NOT, or false with it; if both are true or both
    // false, the command is skipped.
    if (*holds != negate) sh.run_command(cl.command, cl.tail);
}

}  // namespace pcsim::command
