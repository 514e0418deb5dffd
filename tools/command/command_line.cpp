/*
 * Takes a command line apart in two passes. The first copies the line without its redirections
 * into a second string; the second cuts that string into an optional @, the command word and the
 * tail. The helpers classify characters and split or fold strings, and keep no state between
 * calls. Quotes get no special treatment, so a > between quotes still redirects.
 */
#include "tools/command/command_line.hpp"

#include <cctype>

namespace pcsim::command {

namespace {

bool ends_command_word(char c) {
    return is_blank(c) || c == ',' || c == ';' || c == '=' || c == '+' || c == '/' || c == '<' || c == '>' ||
           c == '|';
}

bool ends_file_name(char c) {
    return is_blank(c) || c == '<' || c == '>' || c == '|';
}

}  // namespace

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_separator(char c) {
    return is_blank(c) || c == ',' || c == ';' || c == '=';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

CommandLine parse_command_line(std::string_view line) {
    CommandLine out;
    // The redirections first, from anywhere in the line.
    std::string rest;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c != '<' && c != '>') {
            rest += c;
            ++i;
            continue;
        }
        bool input = c == '<';
        // There is no such pair for input: in "<<X" the second < ends an empty file name and sets
        // syntax_error.
        bool append = !input && i + 1 < line.size() && line[i + 1] == '>';
        i += append ? 2 : 1;
        while (i < line.size() && is_blank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !ends_file_name(line[i])) ++i;
        if (i == start) {
            out.syntax_error = true;
            // i stands at the end or on <, > or |, which the next round consumes, so the loop
            // still advances.
            continue;
        }
        std::string name(line.substr(start, i - start));
        if (input) {
            out.redirect.input = name;
        } else {
            // A later > or >> replaces an earlier one, its append flag included.
            out.redirect.output = name;
            out.redirect.append = append;
        }
    }
    size_t i = 0;
    while (i < rest.size() && is_separator(rest[i])) ++i;
    if (i < rest.size() && rest[i] == '@') {
        out.at = true;
        ++i;
        while (i < rest.size() && is_separator(rest[i])) ++i;
    }
    size_t start = i;
    while (i < rest.size() && !ends_command_word(rest[i])) ++i;
    out.command = rest.substr(start, i - start);
    out.tail = rest.substr(i);
    return out;
}

std::vector<std::string> split_words(std::string_view tail) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && is_separator(tail[i])) ++i;
        size_t start = i;
        while (i < tail.size() && !is_separator(tail[i])) ++i;
        // Trailing separators leave an empty stretch, which must not become a word.
        if (i > start) words.emplace_back(tail.substr(start, i - start));
    }
    return words;
}

std::optional<uint8_t> drive_change(std::string_view command) {
    if (command.size() != 2 || command[1] != ':') return std::nullopt;
    char d = char(std::toupper(static_cast<unsigned char>(command[0])));
    if (d < 'A' || d > 'Z') return std::nullopt;
    return uint8_t(d - 'A');
}

}  // namespace pcsim::command
