/*
 * Joins arguments into a command tail and splits a tail into arguments, which are not inverse
 * steps: joining adds no quotes, so one argument holding a blank comes back as two.
 */
#include "platform/dos/command_line.hpp"

namespace pcsim::dos {

std::string join_command_tail(std::span<const std::string> args) {
    std::string out;
    for (const std::string& a : args) {
        out += ' ';
        out += a;
    }
    return out;
}

std::vector<std::string> split_command_tail(std::string_view tail) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = tail.size();
    for (;;) {
        while (i < n && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        // Tested after the blanks are skipped, so trailing blanks add no empty argument.
        if (i >= n || tail[i] == '\r' || tail[i] == '\0') break;
        std::string arg;
        bool quoted = false;
        while (i < n && tail[i] != '\r' && tail[i] != '\0') {
            char c = tail[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                // The whole run is counted first, since its meaning depends on what follows. Three
                // backslashes before a quote give one backslash and a literal quote; two give one
                // backslash and leave i on the quote, which the next pass takes as grouping.
                size_t slashes = 0;
                while (i < n && tail[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && tail[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && tail[i + 1] == '"') {
                    arg += '"';  // "" inside quotes: a literal quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        // Pushed even when empty, so a lone pair of quotes gives an empty argument.
        out.push_back(arg);
    }
    return out;
}

}  // namespace pcsim::dos
