#pragma once
// Measuring and wrapping texts: lines separated by "\n", tabs to multiples of 8 columns, "~"
// marking the hot-key letter behind it (not shown; counted by the wrapping widths).

#include <cstdint>

namespace cui {

struct WrappedLine {
    const char* start;
    int length;  // characters of the line (the break character excluded)
    int width;   // columns: the smaller of the wrap width and the columns scanned
    const char* next;
};

// One line of the text at p wrapped at width w.
WrappedLine wrap_line(const char* p, int w);
// Wraps the whole text: the number of lines and the widest one; 0 lines for a null or empty text.
void cui_text_measure(const char* text, int w, int16_t* lines, int16_t* longest);
// Columns up to the first "\n" or NUL, tabs expanded.
int text_width(const char* text);
// "\n"-separated lines (a final "\n" starts none) and the longest without its "~" characters.
int line_count(const char* text, int16_t* longest);
// Length of the text up to its first "\n" or NUL ("~" included).
int line_length(const char* text);
// The position after `count` wrapped lines.
const char* skip_wrapped(const char* text, int count, int w);
// Item n of "\n"-separated texts, moved right by `offset` visible characters; the number of its
// characters (at most `max`) before its end; 0 when it does not exist or the offset passes its end.
int item_text(const char* items, int n, int offset, const char** out, int max);
// The index of the first item whose "~" letter is the key's character (either case), or -1.
int hotkey_item(const char* items, uint16_t key);
uint8_t upper(uint8_t c);

}  // namespace cui
