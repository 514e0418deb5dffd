/*
 * Breaks text into lines and finds positions in it without copying: results are pointers and
 * lengths into the caller's string, which must outlive them. wrap_line does the wrapping for both
 * cui_text_measure and skip_wrapped, so line counts and positions agree; the item and length
 * routines split at newlines alone.
 */
#include "cui/text.hpp"

#include <algorithm>

#include "cui/platform.hpp"

namespace cui {

WrappedLine wrap_line(const char* p, int w) {
    const char* s = p;
    int col = 0;
    const char* blank = nullptr;
    for (;;) {
        char c = *p;
        if (c == '\0' || c == '\n') return {s, int(p - s), std::min(col, w), c == '\n' ? p + 1 : p};
        // Noted before the width check, so a blank just past the edge still ends a full line: "abc
        // def" at width 3 gives "abc" and goes on at 'd'.
        if (c == ' ' || c == '\t') blank = p;
        if (col >= w) break;
        // A tab moves to the next stop: from column 5 to 8, from 8 to 16.
        col = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
        ++p;
    }
    if (blank) return {s, int(blank - s), std::min(col, w), blank + 1};
    // No blank to break at, so the word is cut at the edge and no character is dropped.
    return {s, int(p - s), std::min(col, w), p};
}

void cui_text_measure(const char* text, int w, int16_t* lines, int16_t* longest) {
    int16_t n = 0, wide = 0;
    if (text && w > 0) {
        for (const char* p = text; *p;) {
            WrappedLine l = wrap_line(p, w);
            ++n;
            wide = std::max<int16_t>(wide, int16_t(l.width));
            if (l.next == p) break;  // nothing fits
            p = l.next;
        }
    }
    *lines = n;
    *longest = wide;
}

int text_width(const char* text) {
    int col = 0;
    for (const char* p = text; p && *p && *p != '\n'; ++p) col = *p == '\t' ? (col / 8 + 1) * 8 : col + 1;
    return col;
}

int line_count(const char* text, int16_t* longest) {
    int16_t wide = 0;
    int n = 0;
    if (text) {
        const char* p = text;
        while (*p) {
            int len = 0;
            for (; *p && *p != '\n'; ++p)
                if (*p != '~') ++len;
            ++n;
            wide = std::max<int16_t>(wide, int16_t(len));
            if (*p == '\n') ++p;
        }
    }
    if (longest) *longest = wide;
    return n;
}

int line_length(const char* text) {
    int n = 0;
    while (text && text[n] && text[n] != '\n') ++n;
    return n;
}

const char* skip_wrapped(const char* text, int count, int w) {
    const char* p = text;
    for (int i = 0; i < count && p && *p; ++i) {
        WrappedLine l = wrap_line(p, w);
        if (l.next == p) break;
        p = l.next;
    }
    return p;
}

int item_text(const char* items, int n, int offset, const char** out, int max) {
    if (!items) return 0;
    const char* p = items;
    for (int i = 0; i < n; ++i) {
        while (*p && *p != '\n') ++p;
        if (!*p) return 0;
        ++p;
    }
    // A final newline starts no item, yet item 0 of an empty string passes with length 0.
    if (!*p && n > 0) return 0;
    for (int skipped = 0; skipped < offset; ++p) {
        if (!*p || *p == '\n') return 0;
        // "~" is stepped over without counting: "~File" at offset 1 starts at "ile".
        if (*p != '~') ++skipped;
    }
    int len = 0;
    while (p[len] && p[len] != '\n' && len < max) ++len;
    *out = p;
    return len;
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

int hotkey_item(const char* items, uint16_t key) {
    // Only the low byte takes part, so a key word without a character code matches no item.
    uint8_t k = upper(uint8_t(key));
    if (!items || k == 0) return -1;
    int n = 0;
    for (const char* p = items; *p; ++n) {
        uint8_t h = cui_hotkey_char(p);
        if (h != 0 && h != '\n' && upper(h) == k) return n;
        while (*p && *p != '\n') ++p;
        if (*p) ++p;
    }
    return -1;
}

}  // namespace cui
