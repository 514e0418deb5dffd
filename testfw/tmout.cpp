/*
 * Formats text and writes it to DOS handles. Both output functions go through write_to, which
 * converts the line ends and ignores the result of the write.
 */
#include "testfw/tmout.hpp"

#include <cstdarg>
#include <cstdio>

#include "platform/doscall/files.hpp"

namespace {

void write_to(uint16_t handle, std::string_view text) {
    std::string bytes = tm_text_mode(text);
    (void)pcsim::doscall::write(handle, bytes);
}

}  // namespace

std::string tm_format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte lets the terminator fall on the string's own closing zero.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

std::string tm_text_mode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void tm_stdout(std::string_view text) {
    write_to(1, text);
}

void tm_stderr(std::string_view text) {
    write_to(2, text);
}
